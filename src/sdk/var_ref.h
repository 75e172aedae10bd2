// VarRef: a channel resolved by name in a Layout, with typed readers that never fail: an absent
// channel, a wrong type, an index past the count or an element beyond the sample give no value.
// Reads are unaligned-safe (many channels sit at odd offsets).
//
// The readers are inline: the simulator adapter makes a few hundred of them per sample, and as
// calls they cost more than the reads themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/little_endian.h"
#include "sdk/var_type.h"

namespace revaz::sdk {

struct VarRef {
  static constexpr uint8_t kAbsent = 255;

  uint64_t offset = 0;
  uint64_t count = 0;
  uint8_t type = kAbsent;  // a VarType code, or kAbsent

  static constexpr VarRef absent() { return VarRef{}; }
  constexpr bool is_absent() const { return type == kAbsent; }
  constexpr bool is(VarType t) const { return type == static_cast<uint8_t>(t); }

  std::optional<float> read_f32(std::span<const uint8_t> sample, uint64_t index = 0) const;    // Float; Double narrowed
  std::optional<double> read_f64(std::span<const uint8_t> sample, uint64_t index = 0) const;   // Double; Float widened
  std::optional<int32_t> read_i32(std::span<const uint8_t> sample, uint64_t index = 0) const;  // Int, BitField
  std::optional<bool> read_bool(std::span<const uint8_t> sample, uint64_t index = 0) const;    // Bool

  bool operator==(const VarRef&) const = default;

 private:
  // Where element `index` starts in a sample of `len` bytes when the whole element of `size`
  // bytes lies within it. VarRefs can be built by hand, so every step is overflow-checked.
  std::optional<uint64_t> element_start(uint64_t index, uint64_t size, uint64_t len) const {
    if (index >= count) return std::nullopt;
    uint64_t rel = 0, start = 0, end = 0;
    if (__builtin_mul_overflow(index, size, &rel)) return std::nullopt;
    if (__builtin_add_overflow(offset, rel, &start)) return std::nullopt;
    if (__builtin_add_overflow(start, size, &end)) return std::nullopt;
    if (end > len) return std::nullopt;
    return start;
  }
};

inline std::optional<float> VarRef::read_f32(std::span<const uint8_t> sample, uint64_t index) const {
  if (is(VarType::Float)) {
    const auto at = element_start(index, 4, sample.size());
    if (!at) return std::nullopt;
    return platform::load_le<float>(sample.data() + *at);
  }
  if (is(VarType::Double)) {
    const auto at = element_start(index, 8, sample.size());
    if (!at) return std::nullopt;
    // IEEE narrowing: nearest, ties to even; out of range becomes an infinity, NaN stays NaN.
    return static_cast<float>(platform::load_le<double>(sample.data() + *at));
  }
  return std::nullopt;
}

inline std::optional<double> VarRef::read_f64(std::span<const uint8_t> sample, uint64_t index) const {
  if (is(VarType::Double)) {
    const auto at = element_start(index, 8, sample.size());
    if (!at) return std::nullopt;
    return platform::load_le<double>(sample.data() + *at);
  }
  if (is(VarType::Float)) {
    const auto at = element_start(index, 4, sample.size());
    if (!at) return std::nullopt;
    return static_cast<double>(platform::load_le<float>(sample.data() + *at));
  }
  return std::nullopt;
}

inline std::optional<int32_t> VarRef::read_i32(std::span<const uint8_t> sample, uint64_t index) const {
  if (!is(VarType::Int) && !is(VarType::BitField)) return std::nullopt;
  const auto at = element_start(index, 4, sample.size());
  if (!at) return std::nullopt;
  return platform::load_le<int32_t>(sample.data() + *at);
}

inline std::optional<bool> VarRef::read_bool(std::span<const uint8_t> sample, uint64_t index) const {
  if (!is(VarType::Bool)) return std::nullopt;
  const auto at = element_start(index, 1, sample.size());
  if (!at) return std::nullopt;
  return sample[*at] != 0;
}

}  // namespace revaz::sdk
