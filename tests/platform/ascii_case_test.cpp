#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace revaz::platform {
namespace {

// "É" and "é" in UTF-8: the same lead byte, continuation bytes 0x89 and 0xA9 (0x20 apart, like
// an ASCII letter pair), so a fold that is not limited to A..Z would join them.
constexpr std::string_view kUpperEAcute = "\xC3\x89";
constexpr std::string_view kLowerEAcute = "\xC3\xA9";

TEST(AsciiCaseFold, OnlyAToZChange) {
  const struct {
    char in;
    char out;
  } cases[] = {
      {'A', 'a'}, {'Z', 'z'}, {'M', 'm'}, {'a', 'a'}, {'z', 'z'},
      // Neighbours of the upper-case range: '@' is 'A' - 1, '[' is 'Z' + 1.
      {'@', '@'}, {'[', '['}, {'`', '`'}, {'{', '{'}, {'0', '0'}, {' ', ' '}, {'_', '_'}, {'\0', '\0'},
      // Non-ASCII bytes stay as they are, also those that are 0x20 above or below a letter's code.
      {'\x89', '\x89'}, {'\xC3', '\xC3'}, {'\xC9', '\xC9'}, {'\xE9', '\xE9'}, {'\xFF', '\xFF'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fold_ascii(c.in), c.out) << "byte " << static_cast<int>(static_cast<unsigned char>(c.in));
  }
}

TEST(AsciiCaseEquals, FoldsAsciiLettersAndComparesWholeTexts) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"Running", "running", true},
      {"RUNNING", "running", true},
      {"MoDeRaTe UsAgE", "moderate usage", true},
      {"running", "runnin", false},
      {"running", "running ", false},
      {"", "a", false},
      {"abc", "abd", false},
      // '@' and '`' differ only in bit 0x20, like 'A' and 'a'; they are not letters.
      {"@", "`", false},
      {"[", "{", false},
      {kUpperEAcute, kLowerEAcute, false},
      {kUpperEAcute, kUpperEAcute, true},
      {"CAF\xC3\x89", "caf\xC3\x89", true},
      // Equal bytes after a difference in length must not pass.
      {std::string_view("ab\0", 3), "ab", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(equals_ignoring_ascii_case(c.b, c.a), c.equal) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

TEST(AsciiCaseContains, FindsTheLowerWordAnywhereInTheFoldedText) {
  const struct {
    std::string_view text;
    std::string_view word;
    bool found;
  } cases[] = {
      {"Lone Qualify", "lone", true},
      {"Lone Qualify", "qualify", true},
      {"LONE QUALIFY", "qualify", true},
      {"Heat Race", "race", true},      // at the end
      {"race", "race", true},           // the whole text
      {"rarace", "race", true},         // after a false start that overlaps the match
      {"Practice", "race", false},
      {"rac", "race", false},           // shorter than the word
      {"Rac e", "race", false},
      {"anything", "", true},           // the empty word is everywhere
      {"", "", true},
      {"", "race", false},
      {"Caf\xC3\x89", "caf\xC3\xA9", false},  // non-ASCII bytes are not folded
      {"CAF\xC3\xA9", "caf\xC3\xA9", true},
      {"@", "`", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(contains_lower_word(c.text, c.word), c.found) << '"' << c.text << "\" contains \"" << c.word << '"';
  }
}

}  // namespace
}  // namespace revaz::platform
