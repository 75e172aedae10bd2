#include "sdk/var_header.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/little_endian.h"
#include "platform/utf8.h"

namespace revaz::sdk {

using platform::load_le;
using platform::store_le;

namespace {

struct TextField {
  size_t start;
  size_t width;
};
constexpr TextField kName{16, 32};
constexpr TextField kDesc{48, 64};
constexpr TextField kUnit{112, 32};

// The field's text ends at its first zero byte, or fills the field when there is none; the
// search never looks past the field.
std::string read_text(const uint8_t* record, TextField f) {
  const uint8_t* p = record + f.start;
  const void* zero = std::memchr(p, 0, f.width);
  const size_t len = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) : f.width;
  return platform::utf8_lossy(std::string_view(reinterpret_cast<const char*>(p), len));
}

// Keeps at least one zero byte in the field, so a reader that stops at the terminator finds it.
void write_text(uint8_t* record, TextField f, const std::string& text) {
  const size_t len = std::min(text.size(), f.width - 1);
  std::memcpy(record + f.start, text.data(), len);
}

}  // namespace

SdkResult<VarHeader> VarHeader::parse(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSize) return platform::unexpected(SdkError::too_short(kSize, bytes.size()));
  const uint8_t* p = bytes.data();
  const int32_t type = load_le<int32_t>(p + 0);
  const int32_t offset = load_le<int32_t>(p + 4);
  const int32_t count = load_le<int32_t>(p + 8);
  if (offset < 0) return platform::unexpected(SdkError::invalid_field("varHeader.offset", offset));
  if (count < 0) return platform::unexpected(SdkError::invalid_field("varHeader.count", count));
  if (static_cast<uint32_t>(type) > static_cast<uint32_t>(VarType::Double)) {
    return platform::unexpected(SdkError::unknown_var_type(type));
  }
  VarHeader v;
  v.type = static_cast<VarType>(type);
  v.offset = static_cast<uint64_t>(offset);
  v.count = static_cast<uint64_t>(count);
  v.countAsTime = p[12] != 0;
  v.name = read_text(p, kName);
  v.desc = read_text(p, kDesc);
  v.unit = read_text(p, kUnit);
  return v;
}

std::array<uint8_t, VarHeader::kSize> VarHeader::to_bytes() const {
  std::array<uint8_t, kSize> out{};
  uint8_t* p = out.data();
  store_le(p + 0, static_cast<int32_t>(type));
  store_le(p + 4, static_cast<uint32_t>(offset));
  store_le(p + 8, static_cast<uint32_t>(count));
  p[12] = countAsTime ? 1 : 0;
  write_text(p, kName, name);
  write_text(p, kDesc, desc);
  write_text(p, kUnit, unit);
  return out;
}

SdkResult<std::vector<VarHeader>> parse_var_headers(std::span<const uint8_t> bytes, uint64_t n) {
  // A count taken from input can be anything: an overflowing table size is simply too large.
  uint64_t needed = 0;
  if (__builtin_mul_overflow(n, uint64_t{VarHeader::kSize}, &needed)) {
    needed = std::numeric_limits<uint64_t>::max();
  }
  if (bytes.size() < needed) return platform::unexpected(SdkError::too_short(needed, bytes.size()));
  std::vector<VarHeader> vars;
  // The size check above bounds n by the input's length, so reserving is safe.
  vars.reserve(static_cast<size_t>(n));
  for (uint64_t i = 0; i < n; ++i) {
    auto v = VarHeader::parse(bytes.subspan(static_cast<size_t>(i * VarHeader::kSize), VarHeader::kSize));
    if (!v) return platform::unexpected(std::move(v).error());
    vars.push_back(std::move(*v));
  }
  return vars;
}

}  // namespace revaz::sdk
