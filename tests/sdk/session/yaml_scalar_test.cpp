// Scalar grammars: integers, floats, booleans, nulls, decimal floats and White_Space trimming.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sdk/session/decimal_float.h"
#include "sdk/session/white_space.h"
#include "sdk/session/yaml_scalar.h"

namespace revaz::sdk {
namespace {

// value is compared only when read is Ok; the other cases carry 0.
struct IntCase {
  const char* text;
  ScalarRead read;
  int64_t value;
};

TEST(YamlScalar, Int32Grammar) {
  // Prefixes 0x, 0o and 0b in either case, underscores only between digits, and no leading zeros
  // ("017" and "00" fail). Well-formed but too large is OutOfRange, not Invalid: 2147483648 is one
  // past int32 max.
  const IntCase cases[] = {
      {"17", ScalarRead::Ok, 17},          {" 17 ", ScalarRead::Ok, 17},       {"\t17\r\n", ScalarRead::Ok, 17},
      {"+17", ScalarRead::Ok, 17},         {"-17", ScalarRead::Ok, -17},       {"0x11", ScalarRead::Ok, 17},
      {"0X11", ScalarRead::Ok, 17},        {"0o21", ScalarRead::Ok, 17},       {"0O21", ScalarRead::Ok, 17},
      {"0b10001", ScalarRead::Ok, 17},     {"0B10001", ScalarRead::Ok, 17},    {"1_7", ScalarRead::Ok, 17},
      {"0x1_1", ScalarRead::Ok, 17},       {"-0x11", ScalarRead::Ok, -17},     {"0", ScalarRead::Ok, 0},
      {"-0", ScalarRead::Ok, 0},           {"+0", ScalarRead::Ok, 0},          {"0x0011", ScalarRead::Ok, 17},
      {"2147483647", ScalarRead::Ok, 2147483647},
      {"-2147483648", ScalarRead::Ok, -2147483648LL},
      {"2147483648", ScalarRead::OutOfRange, 0},
      {"-2147483649", ScalarRead::OutOfRange, 0},
      {"99999999999999999999999", ScalarRead::OutOfRange, 0},
      {"017", ScalarRead::Invalid, 0},     {"00", ScalarRead::Invalid, 0},     {"0_1", ScalarRead::Invalid, 0},
      {"17.0", ScalarRead::Invalid, 0},    {"1__7", ScalarRead::Invalid, 0},   {"_17", ScalarRead::Invalid, 0},
      {"17_", ScalarRead::Invalid, 0},     {"0x_11", ScalarRead::Invalid, 0},  {"", ScalarRead::Invalid, 0},
      {"+", ScalarRead::Invalid, 0},       {"-", ScalarRead::Invalid, 0},      {"+-1", ScalarRead::Invalid, 0},
      {"0x", ScalarRead::Invalid, 0},      {"0o8", ScalarRead::Invalid, 0},    {"0b2", ScalarRead::Invalid, 0},
      {"0xg", ScalarRead::Invalid, 0},     {"1 7", ScalarRead::Invalid, 0},    {"1e3", ScalarRead::Invalid, 0},
      {"\xC2\xA0" "17", ScalarRead::Invalid, 0},  // only blanks, tabs, CR and LF are trimmed
  };
  for (const auto& c : cases) {
    // Preset to a known value; only Ok reads are compared, so what a failed read leaves in out is
    // not checked.
    int32_t out = 12345;
    // parse_yaml_int takes its range from the type of out: int32_t here, int64_t and uint32_t
    // below.
    EXPECT_EQ(parse_yaml_int(c.text, out), c.read) << '"' << c.text << '"';
    if (c.read == ScalarRead::Ok) {
      EXPECT_EQ(out, c.value) << c.text;
    }
  }
}

TEST(YamlScalar, Int64AndUnsignedRanges) {
  int64_t i64 = 0;
  // Both int64 limits are read exactly; 2^64 is OutOfRange rather than Invalid.
  EXPECT_EQ(parse_yaml_int("-9223372036854775808", i64), ScalarRead::Ok);
  EXPECT_EQ(i64, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(parse_yaml_int("9223372036854775807", i64), ScalarRead::Ok);
  EXPECT_EQ(i64, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(parse_yaml_int("9223372036854775808", i64), ScalarRead::OutOfRange);
  EXPECT_EQ(parse_yaml_int("-9223372036854775809", i64), ScalarRead::OutOfRange);
  EXPECT_EQ(parse_yaml_int("18446744073709551616", i64), ScalarRead::OutOfRange);

  // For uint32_t any minus sign is out of range, even "-0" whose value is zero, while "+7" is
  // accepted.
  const IntCase cases[] = {
      {"4294967295", ScalarRead::Ok, 4294967295LL}, {"0xFFFFFFFF", ScalarRead::Ok, 4294967295LL},
      {"+7", ScalarRead::Ok, 7},                    {"4294967296", ScalarRead::OutOfRange, 0},
      {"-1", ScalarRead::OutOfRange, 0},            {"-0", ScalarRead::OutOfRange, 0},
  };
  for (const auto& c : cases) {
    uint32_t out = 0;
    EXPECT_EQ(parse_yaml_int(c.text, out), c.read) << c.text;
    if (c.read == ScalarRead::Ok) {
      EXPECT_EQ(out, static_cast<uint32_t>(c.value)) << c.text;
    }
  }
}

TEST(YamlScalar, FloatGrammar) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* text;
    ScalarRead read;
    float value;
  };
  // YAML's .inf and .nan words with an optional sign, not C's inf, nan, infinity or hex floats.
  // Underflow such as 1e-50 is Ok and gives 0, but anything past float max 3.4028235e38, such as
  // 3.5e38, is OutOfRange.
  const Case cases[] = {
      {"17", ScalarRead::Ok, 17.0f},        {"-1.000", ScalarRead::Ok, -1.0f},     {" 0.5 ", ScalarRead::Ok, 0.5f},
      {"1e3", ScalarRead::Ok, 1000.0f},     {"+2.5E-1", ScalarRead::Ok, 0.25f},    {".5", ScalarRead::Ok, 0.5f},
      {"5.", ScalarRead::Ok, 5.0f},         {".inf", ScalarRead::Ok, inf},         {".INF", ScalarRead::Ok, inf},
      {"+.Inf", ScalarRead::Ok, inf},       {"-.inf", ScalarRead::Ok, -inf},       {"1e-50", ScalarRead::Ok, 0.0f},
      {"3.4028235e38", ScalarRead::Ok, std::numeric_limits<float>::max()},
      {"1e39", ScalarRead::OutOfRange, 0},  {"-1e39", ScalarRead::OutOfRange, 0},  {"3.5e38", ScalarRead::OutOfRange, 0},
      {"inf", ScalarRead::Invalid, 0},      {"infinity", ScalarRead::Invalid, 0},  {"nan", ScalarRead::Invalid, 0},
      {"INFINITY", ScalarRead::Invalid, 0}, {"nan(1)", ScalarRead::Invalid, 0},    {"0x1p3", ScalarRead::Invalid, 0},
      {"1e", ScalarRead::Invalid, 0},       {".", ScalarRead::Invalid, 0},         {"", ScalarRead::Invalid, 0},
      {"1_0.5", ScalarRead::Invalid, 0},    {"1.5 kg", ScalarRead::Invalid, 0},    {"++1", ScalarRead::Invalid, 0},
      {"1,5", ScalarRead::Invalid, 0},
  };
  for (const auto& c : cases) {
    float out = 0.0f;
    EXPECT_EQ(parse_yaml_float(c.text, out), c.read) << c.text;
    if (c.read == ScalarRead::Ok) {
      EXPECT_EQ(out, c.value) << c.text;
    }
  }
  // NaN never equals itself, so NaN results are checked apart with isnan.
  for (const char* text : {".nan", ".NaN", "+.nan", "-.NAN"}) {
    float out = 0.0f;
    EXPECT_EQ(parse_yaml_float(text, out), ScalarRead::Ok) << text;
    EXPECT_TRUE(std::isnan(out)) << text;
  }
}

TEST(YamlScalar, BooleanAndNullWords) {
  // Blanks around a boolean word are trimmed, as " true " shows; the digits 1 and 0 and partial
  // words are not booleans.
  for (const char* text : {"true", "True", "YES", "yes", "on", "ON", "y", "Y", " true "}) {
    EXPECT_EQ(parse_yaml_bool(text), std::optional<bool>(true)) << text;
  }
  for (const char* text : {"false", "FALSE", "no", "No", "off", "Off", "n", "N"}) {
    EXPECT_EQ(parse_yaml_bool(text), std::optional<bool>(false)) << text;
  }
  for (const char* text : {"1", "0", "", "ye", "yess", "t", "nope", "o"}) {
    EXPECT_EQ(parse_yaml_bool(text), std::nullopt) << text;
  }
  // The null test does no trimming: "" is null but " " is not, and quoted "'~'" is plain text.
  for (const char* text : {"", "~", "null", "NULL", "Null", "nUlL"}) EXPECT_TRUE(is_yaml_null_text(text)) << text;
  for (const char* text : {" ", "nul", "none", "~~", "'~'"}) EXPECT_FALSE(is_yaml_null_text(text)) << text;
}

// Parsing straight to float: going through double rounds twice. 1.00000005960464477539062500001
// lies just above the midpoint between 1 and the next float, so it must round up; through
// double it would first become the midpoint itself and then round down to 1.
TEST(DecimalFloat, RoundsOnceToNearest) {
  EXPECT_EQ(parse_decimal_float("1.00000005960464477539062500001"), 1.00000011920928955078125f);
  EXPECT_EQ(parse_decimal_float("1.000000059604644775390625"), 1.0f);  // exact tie: to even
  EXPECT_EQ(parse_decimal_float("0.1"), 0.1f);
  EXPECT_EQ(parse_decimal_float("-2E-1"), -0.2f);
  // Unlike parse_yaml_float, which reports 1e39 as OutOfRange, this returns infinity for overflow.
  EXPECT_EQ(parse_decimal_float("1e40"), std::numeric_limits<float>::infinity());
  // An exponent too large for any integer type still gives signed infinity rather than a failure.
  EXPECT_EQ(parse_decimal_float("-1e99999999999999999999"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_decimal_float("0.0000000000000000000000000000000000000000000001"), 0.0f);
  // Negative underflow keeps its sign and gives -0.0.
  EXPECT_TRUE(std::signbit(*parse_decimal_float("-1e-60")));
  // 1e-45 rounds to the smallest denormal, about 1.4e-45, not to zero.
  EXPECT_EQ(parse_decimal_float("1e-45"), std::numeric_limits<float>::denorm_min());
  // Zero digits give zero whatever the exponent.
  EXPECT_EQ(parse_decimal_float("000.000e5"), 0.0f);
  // A missing mantissa or exponent digits, a bare sign or a second point gives no value.
  EXPECT_EQ(parse_decimal_float("1e"), std::nullopt);
  EXPECT_EQ(parse_decimal_float("e5"), std::nullopt);
  EXPECT_EQ(parse_decimal_float("-"), std::nullopt);
  EXPECT_EQ(parse_decimal_float("1.2.3"), std::nullopt);
}

// Trimming works on UTF-8 characters of the Unicode White_Space set, so U+00A0, U+3000 and U+2028
// go, while U+200B and a lone A0 byte, which is no character, stay.
TEST(WhiteSpace, TrimsTheUnicodeSet) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\v\f\ra\r", "a"},
      {"\xC2\xA0" "a" "\xC2\x85", "a"},                      // U+00A0, U+0085
      {"\xE3\x80\x80" "a" "\xE2\x80\xAF", "a"},             // U+3000, U+202F
      {"\xE1\x9A\x80" "\xE2\x80\x8A" "a" "\xE2\x81\x9F", "a"},  // U+1680, U+200A, U+205F
      {"\xE2\x80\xA8" "a" "\xE2\x80\xA9", "a"},             // U+2028, U+2029
      {"\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},             // U+200B is not White_Space
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xA0" "a", "\xA0" "a"},                             // a lone byte is no character
      {"  ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;

  // The text opens with U+3000 and has U+00A0 between number and unit, so next_token must split on
  // the same set the trimmer uses.
  const std::string_view text = "\xE3\x80\x80" "72.00\xC2\xA0kph  (45 mph)";
  size_t pos = 0;
  // The first call skips the leading U+3000 and leaves pos after "72.00".
  EXPECT_EQ(next_token(text, pos), "72.00");
  EXPECT_EQ(next_token(text, pos), "kph");
  EXPECT_EQ(next_token(text, pos), "(45");
  EXPECT_EQ(next_token(text, pos), "mph)");
  // Once only white space is left, next_token returns an empty token.
  EXPECT_EQ(next_token(text, pos), "");
}

}  // namespace
}  // namespace revaz::sdk
