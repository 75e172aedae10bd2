// VarHeader: one 144-byte variable descriptor (type, offset, count, flag, name, desc, unit).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sdk/sdk_error.h"
#include "sdk/var_type.h"

namespace revaz::sdk {

struct VarHeader {
  static constexpr size_t kSize = 144;

  VarType type = VarType::Char;
  uint64_t offset = 0;  // where element 0 starts within one sample; fits in 31 bits
  uint64_t count = 0;   // number of elements; fits in 31 bits
  bool countAsTime = false;
  std::string name;     // UTF-8; ill-formed bytes decoded as U+FFFD
  std::string desc;
  std::string unit;

  // Decodes the first 144 bytes: TooShort, InvalidField ("varHeader.offset", "varHeader.count")
  // or UnknownVarType.
  static SdkResult<VarHeader> parse(std::span<const uint8_t> bytes);
  // Exactly 144 bytes; name and unit cut to 31 bytes, desc to 63, so each keeps a zero byte.
  std::array<uint8_t, kSize> to_bytes() const;

  bool operator==(const VarHeader&) const = default;
};

// Decodes n consecutive descriptors. TooShort {n x 144 (saturated), got} when the bytes are too
// few; the first failing descriptor's error otherwise.
SdkResult<std::vector<VarHeader>> parse_var_headers(std::span<const uint8_t> bytes, uint64_t n);

}  // namespace revaz::sdk
