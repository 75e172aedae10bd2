// VarRef: a channel resolved by name in a Layout, with typed readers that never fail: an absent
// channel, a wrong type, an index past the count or an element beyond the sample give no value.
// Reads are unaligned-safe (many channels sit at odd offsets).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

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
};

}  // namespace revaz::sdk
