// Numbers and times as the console shows them.
#include "app/console_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace revaz::app {
namespace {

// Quiet NaN and infinity for the special-value cases; -kNaN differs only in its sign bit.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ConsoleText, FixedPointNeverInExponentForm) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Exact ties go to the even digit, so 2.5 gives "2" and 3.5 gives "4". A tiny negative keeps its
  // sign as "-0.0", NaN loses its sign, and infinity keeps it.
  const Case cases[] = {
      {83.4567, 1, "83.5"},  {1.5, 1, "1.5"},         {0.0, 1, "0.0"},      {2.5, 0, "2"},
      {3.5, 0, "4"},         {1e20, 1, "100000000000000000000.0"},          {1e-7, 1, "0.0"},
      {-0.04, 1, "-0.0"},    {kNaN, 1, "NaN"},        {-kNaN, 0, "NaN"},    {kInf, 1, "inf"},
      {-kInf, 1, "-inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixed(c.value, c.decimals), c.text);
  }
}

TEST(ConsoleText, RightAlignedKeepsTheWidthForNaN) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* text;
  };
  // Text is padded on the left to the width, NaN included. Text longer than the width, as 12345.6
  // in 3, is kept whole.
  const Case cases[] = {
      {1.25, 6, 2, "  1.25"}, {-3.0, 6, 1, "  -3.0"}, {kNaN, 6, 1, "   NaN"},
      {-kNaN, 5, 2, "  NaN"}, {12345.6, 3, 1, "12345.6"}, {kNaN, 2, 1, "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixed_right(c.value, c.width, c.decimals), c.text);
  }
}

TEST(ConsoleText, WholeSecondsTruncateAndSaturate) {
  struct Case {
    double seconds;
    uint64_t whole;
  };
  // Values are truncated toward zero, and negatives and NaN give 0. Anything from 2^64 up,
  // infinity included, gives the largest uint64, while the largest double below 2^64 converts
  // exactly.
  const Case cases[] = {
      {59.9, 59},   {10.0, 10},  {0.999, 0}, {-0.5, 0}, {-1e30, 0}, {kNaN, 0},
      {1e30, std::numeric_limits<uint64_t>::max()},    {kInf, std::numeric_limits<uint64_t>::max()},
      {18446744073709549568.0, 18446744073709549568u},  // the largest double below 2^64
  };
  for (const auto& c : cases) EXPECT_EQ(whole_count(c.seconds), c.whole) << c.seconds;
}

TEST(ConsoleText, HoursMinutesSeconds) {
  struct Case {
    uint64_t seconds;
    const char* text;
  };
  // Hours have no padding or limit, while minutes and seconds take two digits. For example 3725 is
  // 1 h, 2 min and 5 s, and the largest uint64 splits into 5124095576030431 hours with 15 s left
  // over.
  const Case cases[] = {
      {0, "0h 00m 00s"},        {59, "0h 00m 59s"},       {3725, "1h 02m 05s"},  {10925, "3h 02m 05s"},
      {360000, "100h 00m 00s"}, {18446744073709551615u, "5124095576030431h 00m 15s"},
  };
  for (const auto& c : cases) EXPECT_EQ(hours_minutes_seconds(c.seconds), c.text);
}

TEST(ConsoleText, Megabytes) {
  // Bytes are divided by 1048576, and 1572864 is one and a half times that.
  EXPECT_EQ(megabytes(1572864), 1.5);
  EXPECT_EQ(megabytes(0), 0.0);
}

}  // namespace
}  // namespace revaz::app
