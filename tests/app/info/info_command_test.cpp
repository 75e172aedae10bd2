// The info command's summary of a recording.
#include "app/info/info_command.h"

#include <gtest/gtest.h>

#include <limits>

namespace revaz::app {
namespace {

// Base summary that every test copies and edits. The numbers are chosen to give round output: 1800
// s is 0h 30m 00s, and 1572864 bytes is 1.5 × 2^20, so 1.5 MB over half an hour gives 3 MB per
// hour.
RecordingSummary sample_summary() {
  RecordingSummary s;
  s.path = "grabaciones/2024-05-01_20-00-00_spa_live.tlrc";
  s.source = "live";
  s.sim = "iracing";
  s.track = "Circuit de Spa-Francorchamps";
  s.duration = 1800.0;
  s.frames = 108000;
  s.sample_hz = 60;
  s.layouts = 1;
  s.revisions = 12;
  s.size = 1572864;  // 1.5 MiB
  return s;
}

// Each label is padded to 16 characters. "Revisiones YAML:" already fills those 16, so its count
// is right-aligned in four places instead: "  12" here, "   0" and "12345" in the single-line
// cases.
TEST(InfoSummary, PrintsTheNineLines) {
  EXPECT_EQ(format_summary(sample_summary()),
            "Archivo:        grabaciones/2024-05-01_20-00-00_spa_live.tlrc\n"
            "Origen:         live (iracing)\n"
            "Pista:          Circuit de Spa-Francorchamps\n"
            "Duración:       0h 30m 00s\n"
            "Frames:         108000 a 60 Hz\n"
            "Layouts:        1\n"
            "Revisiones YAML:  12\n"
            "Tamaño:         1.5 MB\n"
            "MB por hora:    3\n");
}

// With no duration the rate line is dropped, since it would divide by zero. A track that was reset
// prints "?".
TEST(InfoSummary, WithoutDurationThereIsNoRateLine) {
  RecordingSummary s = sample_summary();
  s.duration = 0;
  s.frames = 0;
  s.track.reset();
  EXPECT_EQ(format_summary(s),
            "Archivo:        grabaciones/2024-05-01_20-00-00_spa_live.tlrc\n"
            "Origen:         live (iracing)\n"
            "Pista:          ?\n"
            "Duración:       0h 00m 00s\n"
            "Frames:         0 a 60 Hz\n"
            "Layouts:        1\n"
            "Revisiones YAML:  12\n"
            "Tamaño:         1.5 MB\n");
  // A negative span also drops the rate line, and its duration prints as zero rather than as a
  // negative time.
  s.duration = -5;  // a tick counter that went backwards
  EXPECT_EQ(format_summary(s).find("MB por hora"), std::string::npos);
  EXPECT_NE(format_summary(s).find("Duración:       0h 00m 00s\n"), std::string::npos);
}

TEST(InfoSummary, SingleLines) {
  struct Case {
    void (*change)(RecordingSummary&);
    const char* line;
  };
  // Each case changes one field and checks only the line it affects. Seconds are truncated, not
  // rounded: 59.9 shows 59s. 10925 is 3·3600 + 2·60 + 5. Hours do not wrap at a day: 360000 s is
  // 100h. NaN prints as zero. 5·2^40 bytes divided by 2^20 gives 5242880.0 MB. 1 MiB in 1 s gives
  // 3600 MB an hour.
  const Case cases[] = {
      {[](RecordingSummary& s) { s.duration = 59.9; }, "Duración:       0h 00m 59s\n"},
      {[](RecordingSummary& s) { s.duration = 10925.0; }, "Duración:       3h 02m 05s\n"},
      {[](RecordingSummary& s) { s.duration = 360000.0; }, "Duración:       100h 00m 00s\n"},
      {[](RecordingSummary& s) { s.duration = std::numeric_limits<double>::quiet_NaN(); },
       "Duración:       0h 00m 00s\n"},
      {[](RecordingSummary& s) { s.revisions = 0; }, "Revisiones YAML:   0\n"},
      {[](RecordingSummary& s) { s.revisions = 12345; }, "Revisiones YAML:12345\n"},
      {[](RecordingSummary& s) { s.size = 0; }, "Tamaño:         0.0 MB\n"},
      {[](RecordingSummary& s) { s.size = 5ull << 40; }, "Tamaño:         5242880.0 MB\n"},
      {[](RecordingSummary& s) { s.track = ""; }, "Pista:          \n"},
      {[](RecordingSummary& s) { s.track = "Nürburgring\tNordschleife\n"; }, "Pista:          NürburgringNordschleife\n"},
      {[](RecordingSummary& s) { s.track = "a\xC2\x85" "b\xC2\xA0" "c"; }, "Pista:          ab\xC2\xA0" "c\n"},
      {[](RecordingSummary& s) { s.source = "li\x1bve"; s.sim = "i\x7fracing\r"; }, "Origen:         live (iracing)\n"},
      {[](RecordingSummary& s) { s.duration = 1.0; s.size = 1048576; }, "MB por hora:    3600\n"},
  };
  // A fresh copy for each case keeps one case's change from leaking into the next.
  for (const auto& c : cases) {
    RecordingSummary s = sample_summary();
    c.change(s);
    const std::string text = format_summary(s);
    // On failure this prints both the expected line and the whole text, since find only reports
    // absence.
    EXPECT_NE(text.find(c.line), std::string::npos) << "missing: " << c.line << "in:\n" << text;
  }
}

// Removes every byte from 0x00 to 0x1F and 0x7F, plus each C1 character in its two-byte UTF-8
// form, C2 followed by 0x80–0x9F. Other multi-byte characters pass through unchanged.
TEST(InfoSummary, StripControlCharsRemovesC0AndC1Only) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Builds every C0 byte, including NUL, and every C1 character encoded as C2 followed by a
  // continuation byte.
  std::string every_c0;
  for (int c = 0; c < 0x20; ++c) every_c0 += static_cast<char>(c);
  std::string every_c1;
  for (int c = 0x80; c <= 0x9F; ++c) {
    every_c1 += '\xC2';
    every_c1 += static_cast<char>(c);
  }
  // The last case is built with an explicit length of 3 so that its embedded NUL is not taken as
  // the end of the literal.
  const Case cases[] = {
      {"", ""},
      {"Spa", "Spa"},
      {"x" + every_c0 + "y\x7fz", "xyz"},
      {"x" + every_c1 + "y", "xy"},
      // U+00A0 (C2 A0) follows the C1 range and stays, as do other non-ASCII letters.
      {"\xC2\xA0\xC2\xBF" "Autódromo José Carlos Pace — 東京 🏁", "\xC2\xA0\xC2\xBF" "Autódromo José Carlos Pace — 東京 🏁"},
      // U+0100 (C4 80) and U+2028 (E2 80 A8) share continuation bytes with C1 but are kept.
      {"\xC4\x80\xE2\x80\xA8", "\xC4\x80\xE2\x80\xA8"},
      {std::string("a\0b", 3), "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_control_chars(c.in), c.out) << c.in;
}

// The span is last minus first, wrapped to 32 bits and read as signed, then divided by the rate. A
// rate of zero or below counts ticks as seconds.
TEST(InfoSummary, TickSpanUsesWrappingSignedDifference) {
  struct Case {
    uint32_t first;
    uint32_t last;
    int32_t rate;
    double seconds;
  };
  // Examples: (610 − 10) / 60 = 10.0. From 0xFFFFFFF0 to 0x0E the wrapped difference is 0x1E = 30.
  // A difference of 0x80000000 reads as −2147483648, so a jump of half the range counts as
  // backwards.
  const Case cases[] = {
      {10, 610, 60, 10.0},
      {10, 610, 0, 600.0},           // no rate: ticks count as seconds
      {10, 610, -60, 600.0},
      {0, 30, 60, 0.5},
      {0xFFFFFFF0u, 0x0000000Eu, 1, 30.0},  // the counter wrapped
      {610, 10, 60, -10.0},          // went backwards: negative, shown as zero
      {0, 0x80000000u, 1, -2147483648.0},
      {5, 5, 60, 0.0},
  };
  // An exact double comparison works here because every expected value is exactly representable.
  for (const auto& c : cases) {
    EXPECT_EQ(tick_span_seconds(c.first, c.last, c.rate), c.seconds) << c.first << ".." << c.last << " @" << c.rate;
  }
}

}  // namespace
}  // namespace revaz::app

namespace revaz::app {
namespace {

// The file is placed in the build directory, where no such file exists. Its name ends in a byte
// that is not valid UTF-8, and the message must show that byte replaced rather than copied raw.
// The single cause holds the open error.
TEST(InfoCommand, OpenFailureNamesThePathWithInvalidBytesReplaced) {
  const std::string path = std::string(REVAZ_BINARY_DIR) + "/no-such-caf\xE9.tlrc";
  const AppResult result = run_info(path);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), std::string("no pude abrir ") + REVAZ_BINARY_DIR + "/no-such-caf\xEF\xBF\xBD.tlrc");
  ASSERT_EQ(result.error().causes().size(), 1u);
}

}  // namespace
}  // namespace revaz::app
