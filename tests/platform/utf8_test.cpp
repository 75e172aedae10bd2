/*
 * Tests the UTF-8 helpers. utf8_lossy must replace each maximal ill-formed subpart with one
 * U+FFFD, is_valid_utf8 must agree with whether that changed the text, and append_utf8 must encode
 * code points at every length boundary.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace revaz::platform {
namespace {

// The UTF-8 bytes of U+FFFD, the replacement character.
const std::string kFffd = "\xEF\xBF\xBD";

struct LossyCase {
  const char* what;
  std::string in;
  std::string out;
};

TEST(Utf8Lossy, OneReplacementPerMaximalIllFormedSubpart) {
  const std::string r = kFffd;
  // Worked cases: E0 needs a second byte from A0 to BF, so in E0 80 80 the E0 is a subpart of its
  // own and each 80 is a stray continuation, giving three replacements. E1 80 at the end is a
  // valid but unfinished prefix, so it becomes one replacement.
  const LossyCase cases[] = {
      {"empty", "", ""},
      {"ascii", "Speed", "Speed"},
      {"two-byte", "\xC3\xA9", "\xC3\xA9"},
      {"three-byte", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"four-byte", "\xF0\x9F\x8F\x81", "\xF0\x9F\x8F\x81"},
      {"largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"bad byte between letters", "A\xFF" "B", "A" + r + "B"},
      {"stray continuation", "\x80", r},
      {"two stray continuations", "\x80\xBF", r + r},
      {"overlong two-byte", std::string("\xC0\x80", 2), r + r},
      {"C1 lead", "\xC1\xBF", r + r},
      {"overlong three-byte", "\xE0\x80\x80", r + r + r},
      {"overlong four-byte", "\xF0\x80\x80", r + r + r},
      {"encoded surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"lead F5", "\xF5\x80", r + r},
      {"two-byte cut at end", "a\xC3", "a" + r},
      {"three-byte cut at end", "\xE1\x80", r},
      {"four-byte cut at end", "\xF0\x9F\x8F", r},
      {"cut sequence then letter", "\xF0\x9F" "A", r + "A"},
      {"cut sequence then new lead", "\xE1\x80\xC3\xA9", r + "\xC3\xA9"},
      {"E0 with low second byte", "\xE0\x9F\xBF", r + r + r},
      {"ED with its highest second byte", "\xED\x9F\xBF", "\xED\x9F\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.what;
    // The lossy reading changes exactly the texts that are not valid.
    EXPECT_EQ(is_valid_utf8(c.in), utf8_lossy(c.in) == c.in) << c.what;
  }
}

TEST(Utf8Lossy, KeepsNulBytes) {
  // The explicit length keeps the NUL inside the string.
  const std::string in("a\0b", 3);
  EXPECT_EQ(utf8_lossy(in), in);
  EXPECT_TRUE(is_valid_utf8(in));
}

TEST(AppendUtf8, EncodesEachLengthAtItsBoundaries) {
  const struct {
    char32_t cp;
    std::string utf8;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    append_utf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.utf8) << std::hex << static_cast<uint32_t>(c.cp);
    EXPECT_TRUE(is_valid_utf8(out));
  }
  std::string nul;
  // Code point 0 becomes the single byte 00, not a longer form.
  append_utf8(nul, 0);
  EXPECT_EQ(nul, std::string(1, '\0'));
}

}  // namespace
}  // namespace revaz::platform
