// Choosing a minimum or maximum among floats in the IEEE total order: -NaN < -inf < ... < -0 <
// +0 < ... < +inf < +NaN, so NaN values and signed zeros have a fixed place and a choice never
// depends on where a NaN happens to sit.
#pragma once

#include <bit>
#include <cstdint>

namespace revaz::analysis {

// A key that orders like the float in the total order.
constexpr int32_t total_order_key(float x) {
  const auto bits = std::bit_cast<int32_t>(x);
  return bits < 0 ? bits ^ INT32_MAX : bits;
}

constexpr bool total_order_less(float a, float b) { return total_order_key(a) < total_order_key(b); }

}  // namespace revaz::analysis
