/*
 * Checks three text-to-number parsers against tables of inputs and expected results.
 * parse_session_laps must take the whole text as a signed 32-bit integer. parse_session_time_limit
 * reads only the first blank-separated token and needs a finite positive number.
 * sdk::parse_decimal_double rounds decimal digits straight to the nearest double. Each table row
 * pairs a text with the optional the parser should return, and failures print the text so the row
 * can be found.
 */
#include "sim/iracing/session_limits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "sdk/session/decimal_float.h"

namespace revaz::sim {
namespace {

// The whole text must be one optional sign followed by decimal digits. Blanks anywhere, fractions,
// exponents, hex prefixes and values outside int32_t give nullopt, never a clamped or wrapped
// number.
TEST(SessionLaps, WholeTextAsSigned32BitInteger) {
  const struct {
    std::string_view text;
    std::optional<int32_t> want;
  } cases[] = {
      {"20", 20},
      {"+20", 20},
      {"-5", -5},
      {"0", 0},
      {"007", 7},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"+2147483648", std::nullopt},
      {"4294967316", std::nullopt},  // 2^32 + 20: must not wrap to 20
      {"99999999999999999999999", std::nullopt},
      {" 20", std::nullopt},
      {"20 ", std::nullopt},
      {"\xC2\xA0" "20", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"--5", std::nullopt},
      {"20a", std::nullopt},
      {"2 0", std::nullopt},
      {"unlimited", std::nullopt},
      {"1e3", std::nullopt},
      {"20.0", std::nullopt},
      {"0x14", std::nullopt},
  };
  // The quotes around the printed text make empty and blank-padded inputs visible in a failure
  // message.
  for (const auto& c : cases) EXPECT_EQ(parse_session_laps(c.text), c.want) << '"' << c.text << '"';
}

// Blanks here include ASCII whitespace and, as the rows show, U+00A0, U+202F and U+3000. The token
// must end at such a blank or at the end of the text, so "1800sec" and "1,800" fail. Zero,
// negative, underflowing, overflowing and nan/inf inputs all give nullopt, while the smallest
// subnormal still counts as positive.
TEST(SessionTimeLimit, FirstTokenAsFinitePositiveNumber) {
  const struct {
    std::string_view text;
    std::optional<double> want;
  } cases[] = {
      {"1800.0000 sec", 1800.0},
      {"1800", 1800.0},
      {"+30 sec", 30.0},
      {"   900 sec", 900.0},
      {"\t900\tsec", 900.0},
      {"\xC2\xA0" "600" "\xC2\xA0" "sec", 600.0},    // U+00A0 around and between
      {"\xE3\x80\x80" "600" "\xE3\x80\x80" "sec", 600.0},  // U+3000
      {"600" "\xE2\x80\xAF" "sec", 600.0},           // U+202F narrow no-break space as separator
      {".5", 0.5},
      {"5.", 5.0},
      {"1e3 sec", 1000.0},
      {"1E+3", 1000.0},
      {"2.5e-1 sec", 0.25},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {"0.0 sec", std::nullopt},
      {"-0", std::nullopt},
      {"-5 sec", std::nullopt},
      {"1e-400", std::nullopt},  // rounds to zero
      {"1e400", std::nullopt},   // infinite
      {"-1e400", std::nullopt},
      {"unlimited", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"infinity sec", std::nullopt},
      {"1800sec", std::nullopt},
      {"1,800 sec", std::nullopt},
      {".", std::nullopt},
      {"e3", std::nullopt},
      {"1e", std::nullopt},
      {"0x10", std::nullopt},
      {"sec 1800", std::nullopt},  // only the first token counts
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\xC2\xA0\xE3\x80\x80", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_session_time_limit(c.text), c.want) << '"' << c.text << '"';
}

// Ties round to even, and a 1 + 2^-30 row shows no float step on the way. Values out of range come
// back as infinity or signed zero rather than nullopt.
TEST(DecimalDouble, NearestDoubleStraightFromTheDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::string_view text;
    double want;
  } cases[] = {
      {"0.1", 0.1},
      {"0.30000000000000004", 0.30000000000000004},
      {"1800.0000", 1800.0},
      // 2^53 + 1 lies halfway between two doubles: ties go to the even one, 2^53.
      {"9007199254740993", 9007199254740992.0},
      {"9007199254740995", 9007199254740996.0},
      // Halfway between 1 and the next double, then just above halfway.
      {"1.00000000000000011102230246251565404236316680908203125", 1.0},
      {"1.000000000000000111022302462515654042363166809082031250001", 1.0000000000000002220446049250313},
      // 1 + 2^-30 is exact in a double but not in a float: a float on the way would lose it.
      {"1.000000000931322574615478515625", 1.000000000931322574615478515625},
      {"1e-320", 1e-320},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"1.7976931348623157e308", DBL_MAX},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0.0},
  };
  // EXPECT_EQ compares doubles exactly, so a result even one ulp off fails.
  for (const auto& c : cases) {
    const std::optional<double> got = sdk::parse_decimal_double(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }

  // 1e-320 is subnormal, so the result must stay above zero and below DBL_MIN rather than being
  // flushed to zero.
  const std::optional<double> subnormal = sdk::parse_decimal_double("1e-320");
  ASSERT_TRUE(subnormal.has_value());
  EXPECT_GT(*subnormal, 0.0);
  EXPECT_LT(*subnormal, DBL_MIN);

  // -0 compares equal to 0.0, so only signbit shows that the sign was kept.
  const std::optional<double> negative_zero = sdk::parse_decimal_double("-0");
  ASSERT_TRUE(negative_zero.has_value());
  EXPECT_EQ(*negative_zero, 0.0);
  EXPECT_TRUE(std::signbit(*negative_zero));
  // Underflow to zero keeps the sign of the input.
  const std::optional<double> tiny_negative = sdk::parse_decimal_double("-1e-400");
  ASSERT_TRUE(tiny_negative.has_value());
  EXPECT_TRUE(std::signbit(*tiny_negative));

  // Unlike the time-limit parser, no surrounding blanks are skipped. A lone sign or point, an
  // exponent without digits, special words, hex floats and a second point are all rejected.
  for (std::string_view bad : {"", " 1", "1 ", "+", "-", ".", "1e", "1e+", "inf", "nan", "0x1p3", "1.2.3"}) {
    EXPECT_EQ(sdk::parse_decimal_double(bad), std::nullopt) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace revaz::sim
