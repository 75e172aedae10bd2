// Overflow-checked 64-bit size arithmetic for offsets and lengths taken from untrusted input.
// Absent means the exact result does not fit in 64 bits.
#pragma once

#include <cstdint>
#include <optional>

namespace revaz::recording {

inline std::optional<uint64_t> checked_add(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

inline std::optional<uint64_t> checked_mul(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

}  // namespace revaz::recording
