// Text pieces of the report: escaping of the file's texts, lap times and fixed-decimal numbers.
#include "app/report/html_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace revaz::app {
namespace {

using namespace std::string_literals;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

TEST(EscapeHtml, DropsControlsAndEscapesMarkup) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"A&\"quoted\"<", "A&amp;&quot;quoted&quot;&lt;"},
      {"it's > that", "it&#39;s &gt; that"},
      {"&amp;", "&amp;amp;"},  // escaped again: the file's text is never trusted as markup
      // C0 controls, tab and line feed included, and DEL disappear.
      {"a\tb\nc\rd\x01" "e\x1F" "f\x7Fg", "abcdefg"},
      {"x\0y"s, "xy"},
      // C1 controls U+0080..U+009F disappear; U+00A0 is an ordinary character.
      {"a\xC2\x80" "b\xC2\x9F" "c\xC2\xA0" "d", "abc\xC2\xA0" "d"},
      {"Nürburgring · Großer Preis 日本 😀", "Nürburgring · Großer Preis 日本 😀"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(escape_html(c.in), c.out);
  }
}

TEST(EscapeHtml, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a\xFF" "b", "a" + kReplacement + "b"},
      {"end\xC3", "end" + kReplacement},  // a sequence cut short by the end of the text
      // An overlong form of '<' must not come back as a raw '<'.
      {"\xC0\xBC" "b", kReplacement + kReplacement + "b"},
      // A cut-short lead byte does not swallow the markup character after it.
      {"\xC3<", kReplacement + "&lt;"},
      // An overlong form of a C1 control is not the control: it is replaced, not dropped.
      {"\xE0\x82\x80", kReplacement + kReplacement + kReplacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(escape_html(c.in), c.out);
  }
}

TEST(FormatLapTime, MinutesSecondsAndRoundedMilliseconds) {
  struct Case {
    std::optional<float> seconds;
    const char* text;
  };
  const Case cases[] = {
      {83.4567f, "1:23.457"},
      {59.9996f, "1:00.000"},  // the rounding carries into the minutes
      {0.0005f, "0:00.001"},   // halves go away from zero
      {3600.0f, "60:00.000"},  // minutes are not limited to two digits
      {61.0f, "1:01.000"},
      {1e-30f, "0:00.000"},    // positive, but less than half a millisecond
      {0.0f, "\u2014"},
      {-0.0f, "\u2014"},
      {-1.0f, "\u2014"},
      {kNaN, "\u2014"},
      {kInf, "\u2014"},
      {-kInf, "\u2014"},
      {std::nullopt, "\u2014"},
      // Beyond what 64 bits of milliseconds hold: the largest value, split as usual.
      {3.4e38f, "307445734561825:51.615"},
      {std::numeric_limits<float>::max(), "307445734561825:51.615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_lap_time(c.seconds), c.text);
  }
}

TEST(FixedAppenders, RoundFromTheExactValueWithTiesToEven) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0.25, 1, "0.2"},    // an exact tie goes to the even digit
      {0.75, 1, "0.8"},
      {183.75, 1, "183.8"},
      {81.25, 1, "81.2"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {82.5, 0, "82"},
      {0.125, 2, "0.12"},
      {0.35f, 1, "0.3"},   // the float lies below 0.35: not a tie
      {0.15f, 1, "0.2"},   // the float lies above 0.15
      {-0.0, 1, "-0.0"},   // a negative zero keeps its sign
      {-0.04, 1, "-0.0"},  // so does a negative value that rounds to zero
      {-1.25, 1, "-1.2"},
      {1e20, 1, "100000000000000000000.0"},  // never an exponent
      {235.0, 1, "235.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "x";
    append_fixed(out, c.value, c.decimals);
    EXPECT_EQ(out, std::string("x") + c.text);  // appended, the text before kept
  }
}

TEST(FixedAppenders, SignedFormsAlwaysCarryASign) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0.0, 3, "+0.000"},  {-0.0, 3, "-0.000"}, {0.0005, 3, "+0.001"}, {-0.0625, 3, "-0.062"},
      {-80.0f, 1, "-80.0"}, {12.25, 1, "+12.2"}, {-0.04, 1, "-0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    append_signed_fixed(out, c.value, c.decimals);
    EXPECT_EQ(out, c.text);
  }

  struct IntCase {
    int64_t value;
    const char* text;
  };
  const IntCase ints[] = {
      {7, "+7"}, {0, "+0"}, {-12, "-12"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<int64_t>::max(), "+9223372036854775807"},
  };
  for (const IntCase& c : ints) {
    std::string out = "<td>";
    append_signed_int(out, c.value);
    EXPECT_EQ(out, std::string("<td>") + c.text);
  }
}

}  // namespace
}  // namespace revaz::app
