/*
 * Checks the Meta record, a JSON text with six fields. encode_meta writes compact JSON in a fixed
 * key order and refuses text that is not UTF-8. parse_meta accepts an object with keys in any
 * order or a six-element array, and ignores unknown keys. It refuses missing or repeated known
 * keys, values of the wrong type and integers out of range. Every failure has kind InvalidFormat
 * and a reason starting "meta: ".
 */
#include "recording/tlrc/tlrc_meta.h"

#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace revaz::recording {
namespace {

// Gives a view of the string's bytes without copying, so the string must outlive the span.
std::span<const uint8_t> bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// The expected value for every accepted case in ParsesStrictly.
const Meta kMeta{"re-vaz 0.20.0", 1700000000, "iracing", "live", 60, 60};

TEST(TlrcMeta, WritesCompactJsonInKeyOrder) {
  auto json = encode_meta(kMeta);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json,
            "{\"recorder\":\"re-vaz 0.20.0\",\"createdUnix\":1700000000,\"sim\":\"iracing\",\"source\":\"live\","
            "\"tickRate\":60,\"sampleHz\":60}");
}

TEST(TlrcMeta, EscapesTextsAndReadsThemBack) {
  const Meta m{"a\"b\\c\nd\te\x01\x7f \xC3\xA9", INT64_MIN, "\b\f\r", "", INT32_MIN, UINT32_MAX};
  auto json = encode_meta(m);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json,
            "{\"recorder\":\"a\\\"b\\\\c\\nd\\te\\u0001\x7f \xC3\xA9\",\"createdUnix\":-9223372036854775808,"
            "\"sim\":\"\\b\\f\\r\",\"source\":\"\",\"tickRate\":-2147483648,\"sampleHz\":4294967295}");
  auto back = parse_meta(bytes(*json));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, m);
}

TEST(TlrcMeta, RefusesToWriteTextThatIsNotUtf8) {
  Meta m = kMeta;
  // A lone 0xff byte is not UTF-8, so writing fails rather than producing a file that cannot be
  // read back.
  m.source = "\xff";
  auto json = encode_meta(m);
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().kind, RecordError::Kind::InvalidFormat);
}

struct ParseCase {
  const char* name;
  std::string json;
  const char* reason;  // nullptr: accepted, and equal to kMeta
};

TEST(TlrcMeta, ParsesStrictly) {
  const std::string tail = ",\"sim\":\"iracing\",\"source\":\"live\",\"tickRate\":60,\"sampleHz\":60}";
  const std::string head = "{\"recorder\":\"re-vaz 0.20.0\",\"createdUnix\":1700000000";
  // Cutting three chars, "60}", off tail leaves the sampleHz key open for another value. For u32,
  // 4294967295 is the largest value accepted and 4294967296 is refused. A fraction or an exponent
  // is refused even when its value is whole. A seventh array element is reported as trailing
  // characters.
  const ParseCase cases[] = {
      {"compact", head + tail, nullptr},
      {"unknown keys of any shape are ignored, repeated too",
       head + ",\"x\":[1,{\"y\":[null,true]}],\"x\":2.5,\"z\":{}" + tail, nullptr},
      {"any order and blanks",
       " {\n\t\"sampleHz\" : 60 , \"tickRate\":60,\"source\":\"live\",\"sim\":\"iracing\",\"createdUnix\":1700000000,"
       "\"recorder\":\"re-vaz 0.20.0\"}\r\n \t",
       nullptr},
      {"array form", "[\"re-vaz 0.20.0\",1700000000,\"iracing\",\"live\",60,60]", nullptr},
      {"missing sim", head + ",\"source\":\"live\",\"tickRate\":60,\"sampleHz\":60}", "meta: missing field `sim`"},
      {"first missing key in key order", "{\"sampleHz\":60}", "meta: missing field `recorder`"},
      {"repeated key", head + ",\"tickRate\":60" + tail, "meta: duplicate field `tickRate`"},
      {"negative sampleHz", head + tail.substr(0, tail.size() - 3) + "-1}",
       "meta: invalid value: integer `-1`, expected u32"},
      {"sampleHz above u32", head + tail.substr(0, tail.size() - 3) + "4294967296}",
       "meta: invalid value: integer `4294967296`, expected u32"},
      {"tickRate above i32",
       head + ",\"sim\":\"iracing\",\"source\":\"live\",\"tickRate\":2147483648,\"sampleHz\":60}",
       "meta: invalid value: integer `2147483648`, expected i32"},
      {"tickRate below i32",
       head + ",\"sim\":\"iracing\",\"source\":\"live\",\"tickRate\":-2147483649,\"sampleHz\":60}",
       "meta: invalid value: integer `-2147483649`, expected i32"},
      {"createdUnix above i64", "{\"recorder\":\"r\",\"createdUnix\":9223372036854775808" + tail,
       "meta: invalid value: integer `9223372036854775808`, expected i64"},
      {"fraction", "{\"recorder\":\"r\",\"createdUnix\":1.5" + tail,
       "meta: invalid type: floating point `1.5`, expected i64"},
      {"exponent", "{\"recorder\":\"r\",\"createdUnix\":1e3" + tail,
       "meta: invalid type: floating point `1e3`, expected i64"},
      {"string for a number", "{\"recorder\":\"r\",\"createdUnix\":\"1\"" + tail,
       "meta: invalid type: string \"1\", expected i64"},
      {"number for a string", "{\"recorder\":5,\"createdUnix\":1" + tail,
       "meta: invalid type: integer `5`, expected a string"},
      {"null for a string", "{\"recorder\":null,\"createdUnix\":1" + tail, "meta: invalid type: null, expected a string"},
      {"boolean", "{\"recorder\":\"r\",\"createdUnix\":true" + tail,
       "meta: invalid type: boolean `true`, expected i64"},
      {"object for a number", "{\"recorder\":\"r\",\"createdUnix\":{}" + tail, "meta: invalid type: map, expected i64"},
      {"array for a string", "{\"recorder\":[]" + tail, "meta: invalid type: sequence, expected a string"},
      {"short array", "[\"r\",1,\"iracing\",\"live\",60]", "meta: invalid length 5, expected struct Meta with 6 elements"},
      {"long array", "[\"r\",1,\"iracing\",\"live\",60,60,0]", "meta: trailing characters"},
      {"array of wrong types", "[1,1,\"iracing\",\"live\",60,60]", "meta: invalid type: integer `1`, expected a string"},
      {"not an object", "42", "meta: invalid type: integer `42`, expected struct Meta"},
      {"a string", "\"meta\"", "meta: invalid type: string \"meta\", expected struct Meta"},
  };
  for (const auto& c : cases) {
    auto m = parse_meta(bytes(c.json));
    if (c.reason == nullptr) {
      ASSERT_TRUE(m) << c.name << ": " << m.error().message();
      EXPECT_EQ(*m, kMeta) << c.name;
    } else {
      ASSERT_FALSE(m) << c.name;
      EXPECT_EQ(m.error().kind, RecordError::Kind::InvalidFormat) << c.name;
      // The reason is compared without the "invalid tlrc file: " prefix that message() adds.
      EXPECT_EQ(m.error().reason, c.reason) << c.name;
    }
  }
}

TEST(TlrcMeta, SyntaxErrorsCarryTheReadersMessage) {
  const std::string good = "{\"recorder\":\"r\",\"createdUnix\":1,\"sim\":\"s\",\"source\":\"l\",\"tickRate\":1,\"sampleHz\":1}";
  // Input breaks in turn: empty, trailing junk, a second value, a missing closing brace, a
  // non-UTF-8 byte in a string, and a missing colon.
  const std::string cases[] = {
      "",
      good + "x",
      good + " {}",
      good.substr(0, good.size() - 1),
      "{\"recorder\":\"\xff\"}",
      "{\"recorder\" \"r\"}",
  };
  for (const auto& json : cases) {
    auto m = parse_meta(bytes(json));
    ASSERT_FALSE(m) << json;
    // The reason must start with "meta: ", name an error and not carry the JSON library's
    // exception tag.
    EXPECT_EQ(m.error().reason.rfind("meta: ", 0), 0u) << m.error().reason;
    EXPECT_NE(m.error().reason.find("error"), std::string::npos) << m.error().reason;
    EXPECT_EQ(m.error().reason.find("[json.exception"), std::string::npos) << m.error().reason;
    // The reader quotes what it last read; bytes that are not UTF-8 must not reach the console.
    EXPECT_TRUE(platform::is_valid_utf8(m.error().reason)) << m.error().reason;
  }
}

TEST(TlrcMeta, InvalidUtf8QuotedByTheReaderBecomesReplacementCharacters) {
  // The reader quotes the cut string; each invalid byte must come out as U+FFFD (EF BF BD) rather
  // than raw.
  auto m = parse_meta(bytes("{\"recorder\":\"a\xff\xfe"));
  ASSERT_FALSE(m);
  EXPECT_NE(m.error().reason.find("a\xef\xbf\xbd"), std::string::npos) << m.error().reason;
  EXPECT_EQ(m.error().reason.find('\xff'), std::string::npos) << m.error().reason;
}

}  // namespace
}  // namespace revaz::recording
