/*
 * Checks two decoders: decode_session_text, which cuts the bytes at the first zero byte, keeps the
 * rest unchanged when it is valid UTF-8 and otherwise decodes every byte as Windows-1252; and
 * decode_windows1252, which appends the UTF-8 form of each byte to an output string. Each decoded
 * result must also be valid UTF-8.
 */
#include "sdk/session/session_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8.h"
#include "support/test_data.h"

namespace revaz::sdk {
namespace {

// The test strings with zero bytes are built with explicit lengths, so copying by iterators keeps
// those zeros in the bytes.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(SessionText, Utf8OrWholeTextWindows1252) {
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"empty", "", ""},
      {"zero first", std::string("\0abc", 4), ""},
      {"no zero byte: decoded whole", "abc", "abc"},
      {"cut at the first zero", std::string("abc\0def", 7), "abc"},
      {"invalid byte after the zero is not looked at", std::string("abc\0\xE9", 5), "abc"},
      {"valid UTF-8 unchanged", "Mart\xC3\xADn \xE2\x82\xAC \xF0\x9F\x8F\x81", "Mart\xC3\xADn \xE2\x82\xAC \xF0\x9F\x8F\x81"},
      {"lone E9", "\xE9", "\xC3\xA9"},
      {"one bad byte makes every byte windows-1252", "\xC3\xA9 \xE9", "\xC3\x83\xC2\xA9 \xC3\xA9"},
      {"80 81 9F", "\x80\x81\x9F", "\xE2\x82\xAC\xC2\x81\xC5\xB8"},
      {"trailing lead byte", "ab\xC3", "ab\xC3\x83"},
      {"encoded surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"overlong", std::string("\xC0\x80", 2), "\xC3\x80\xE2\x82\xAC"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
      {"A0 and FF map to themselves", "\xA0\xFF", "\xC2\xA0\xC3\xBF"},
  };
  // Example: "\xC3\xA9 \xE9" holds one lone E9, so even the valid pair C3 A9 is decoded byte by
  // byte, to U+00C3 U+00A9.
  for (const auto& c : cases) {
    const std::string out = decode_session_text(bytes(c.in));
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_TRUE(platform::is_valid_utf8(out)) << c.what;
  }
}

TEST(SessionText, Windows1252HighRow) {
  // Bytes 0x80 to 0x9F; the five unassigned ones are the C1 controls of the same value.
  const char32_t want[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  // Covers all 256 byte values; outside 0x80 to 0x9F each byte maps to the code point of the same
  // value. The output starts as "x", so the check also shows the decoder appends rather than
  // replaces.
  for (int b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    std::string out = "x";
    decode_windows1252(std::span(&byte, 1), out);
    std::string expected = "x";
    platform::append_utf8(expected, b >= 0x80 && b < 0xA0 ? want[b - 0x80] : static_cast<char32_t>(b));
    EXPECT_EQ(out, expected) << std::hex << b;
  }
}

// A fixture that is already UTF-8 and has no zero byte must come back byte for byte.
TEST(SessionText, RecordedTextIsUtf8AndKeptAsIs) {
  const auto yaml = test::read_data("team-practice-motegi.yaml");
  const std::string text(yaml.begin(), yaml.end());
  ASSERT_TRUE(platform::is_valid_utf8(text));
  EXPECT_EQ(decode_session_text(yaml), text);
}

}  // namespace
}  // namespace revaz::sdk
