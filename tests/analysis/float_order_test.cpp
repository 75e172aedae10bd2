#include "analysis/float_order.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace revaz::analysis {
namespace {

float from_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(TotalOrder, RanksNaNsInfinitiesAndSignedZeros) {
  const float max = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float inf = std::numeric_limits<float>::infinity();
  // Ascending; the two ends are the NaNs with every payload bit set, which sit furthest out.
  const float ascending[] = {
      from_bits(0xFFFFFFFFu),         // -NaN, largest payload
      from_bits(0xFFC00000u),         // -NaN, quiet
      -inf,
      -max,
      std::nextafter(-1.0f, -2.0f),
      -1.0f,
      -tiny,
      -0.0f,
      0.0f,
      tiny,
      1.0f,
      std::nextafter(1.0f, 2.0f),
      max,
      inf,
      from_bits(0x7FC00000u),  // +NaN, quiet
      from_bits(0x7FFFFFFFu),  // +NaN, largest payload
  };
  const size_t n = std::size(ascending);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      EXPECT_EQ(total_order_less(ascending[i], ascending[j]), i < j) << i << " vs " << j;
      EXPECT_EQ(total_order_key(ascending[i]) < total_order_key(ascending[j]), i < j) << i << " vs " << j;
    }
  }
}

}  // namespace
}  // namespace revaz::analysis
