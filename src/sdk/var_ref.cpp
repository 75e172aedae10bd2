#include "sdk/var_ref.h"

#include "platform/little_endian.h"

namespace revaz::sdk {

using platform::load_le;

namespace {

// Where element `index` of `ref` starts in a sample of `len` bytes when the whole element lies
// within it; none otherwise. VarRefs can be built by hand, so every step is overflow-checked.
std::optional<uint64_t> element_start(const VarRef& ref, uint64_t index, uint64_t size, uint64_t len) {
  if (index >= ref.count) return std::nullopt;
  uint64_t rel = 0, start = 0, end = 0;
  if (__builtin_mul_overflow(index, size, &rel)) return std::nullopt;
  if (__builtin_add_overflow(ref.offset, rel, &start)) return std::nullopt;
  if (__builtin_add_overflow(start, size, &end)) return std::nullopt;
  if (end > len) return std::nullopt;
  return start;
}

}  // namespace

std::optional<float> VarRef::read_f32(std::span<const uint8_t> sample, uint64_t index) const {
  if (is(VarType::Float)) {
    const auto at = element_start(*this, index, 4, sample.size());
    if (!at) return std::nullopt;
    return load_le<float>(sample.data() + *at);
  }
  if (is(VarType::Double)) {
    const auto at = element_start(*this, index, 8, sample.size());
    if (!at) return std::nullopt;
    // IEEE narrowing: nearest, ties to even; out of range becomes an infinity, NaN stays NaN.
    return static_cast<float>(load_le<double>(sample.data() + *at));
  }
  return std::nullopt;
}

std::optional<double> VarRef::read_f64(std::span<const uint8_t> sample, uint64_t index) const {
  if (is(VarType::Double)) {
    const auto at = element_start(*this, index, 8, sample.size());
    if (!at) return std::nullopt;
    return load_le<double>(sample.data() + *at);
  }
  if (is(VarType::Float)) {
    const auto at = element_start(*this, index, 4, sample.size());
    if (!at) return std::nullopt;
    return static_cast<double>(load_le<float>(sample.data() + *at));
  }
  return std::nullopt;
}

std::optional<int32_t> VarRef::read_i32(std::span<const uint8_t> sample, uint64_t index) const {
  if (!is(VarType::Int) && !is(VarType::BitField)) return std::nullopt;
  const auto at = element_start(*this, index, 4, sample.size());
  if (!at) return std::nullopt;
  return load_le<int32_t>(sample.data() + *at);
}

std::optional<bool> VarRef::read_bool(std::span<const uint8_t> sample, uint64_t index) const {
  if (!is(VarType::Bool)) return std::nullopt;
  const auto at = element_start(*this, index, 1, sample.size());
  if (!at) return std::nullopt;
  return sample[*at] != 0;
}

}  // namespace revaz::sdk
