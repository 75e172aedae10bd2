/*
 * Tests corner finding and measurement on synthetic laps: `cruise_trace` builds a trace at a
 * steady 32 m/s, and each `LapShape` overrides stretches of its speed, brake, throttle or time
 * channels. `min_speed_index` is checked alone, then `detect_corners` for its thresholds, merging
 * and window bounds, then `analyze_corner` on fixed windows. Many cases put a value one float step
 * either side of a threshold, or use NaN and infinities, to fix each comparison exactly. Analyses
 * are compared through `describe`, so every field is checked by its printed text.
 */
#include "analysis/corners/corner_detection.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/lap_traces.h"

namespace revaz::analysis {
namespace {

using test::at;
using test::cruise_trace;
using test::kCruise;
using test::LapShape;
using test::Stretch;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// A quiet NaN with the sign bit set; in the total order the tests rely on, it ranks below every
// number, including -inf.
const float kNegNaN = std::bit_cast<float>(0xFFC00000u);
const float kInf = std::numeric_limits<float>::infinity();

// The neighbouring representable floats, so a case can sit exactly one step under or over a
// threshold such as 0.1 or 0.5.
float just_below(float x) { return std::nextafter(x, -kInf); }
float just_above(float x) { return std::nextafter(x, kInf); }

// Every fixture below keeps off the throttle unless it says otherwise, so a window ends 60 m
// after the apex its corner was found at.
std::vector<size_t> window_ends(const std::vector<CornerWindow>& windows) {
  // Ends are collected in the order `detect_corners` returns the windows, so a case also checks
  // that order.
  std::vector<size_t> ends;
  for (const CornerWindow& w : windows) ends.push_back(w.end);
  return ends;
}

std::string describe(const CornerAnalysis& a) {
  std::ostringstream out;
  // Nine significant digits tell any two floats apart, so nearby values such as `just_below(0.1f)`
  // and 0.1 print differently and cannot compare equal by accident.
  out << std::setprecision(9);
  // An absent point prints as '-', which no index can print, so a missing point never matches a
  // present one.
  const auto point = [&](const char* name, std::optional<size_t> p) {
    out << name << '=';
    if (p) {
      out << *p;
    } else {
      out << '-';
    }
    out << ' ';
  };
  point("brake_start", a.brake_start);
  point("release", a.release);
  point("throttle_on", a.throttle_on);
  out << "apex=" << a.apex << " peak_brake=" << a.peak_brake << " min_speed=" << a.min_speed << " span=" << a.span;
  return out.str();
}

// The order is total: -NaN sorts below -inf, -0 below +0, and +NaN above +inf. Outside the trace,
// the range is cut: `last` is capped at the final point, and `first` comes back as is when it is
// past `last`, past the trace or the trace is empty.
TEST(MinSpeedIndex, LowestSpeedInTotalOrderEarliestOnTies) {
  const struct {
    const char* what;
    std::vector<float> speeds;
    size_t first;
    size_t last;
    size_t expected;
  } cases[] = {
      {"equal minima: the earliest", {5, 3, 4, 3, 6}, 0, 4, 1},
      {"points outside the range are ignored", {1, 5, 4, 0}, 1, 2, 2},
      {"+NaN is never the minimum", {kNaN, 5, 3}, 0, 2, 2},
      {"+NaN ranks above +inf", {kNaN, kInf}, 0, 1, 1},
      {"-NaN is always the minimum", {5, -kInf, kNegNaN, 3}, 0, 3, 2},
      {"-0 ranks below +0", {0.0f, -0.0f}, 0, 1, 1},
      {"first == last", {5, 1}, 0, 0, 0},
      {"first > last", {5, 1, 0}, 1, 0, 1},
      {"last beyond the trace is capped", {5, 4, 3}, 0, 100, 2},
      {"first at the last point, last beyond", {5, 4, 3}, 2, 100, 2},
      {"first beyond the trace", {5, 4, 3}, 7, 9, 7},
      {"empty trace", {}, 4, 8, 4},
  };
  for (const auto& c : cases) {
    // Only the speed channel is replaced; the other channels come from a cruising trace of the
    // same length.
    LapTrace t = cruise_trace(c.speeds.size(), {});
    t.speed = c.speeds;
    EXPECT_EQ(min_speed_index(t, c.first, c.last), c.expected) << c.what;
  }
}

TEST(DetectCorners, OnlyTracesOfAtLeast200PointsAreExamined) {
  const struct {
    size_t points;
    size_t corners;
  } cases[] = {{0, 0}, {1, 0}, {199, 0}, {200, 1}};
  for (const auto& c : cases) {
    // The braking zone at 50–60 is added only when the trace reaches that far, so a 199-point
    // trace holding a real zone still yields nothing.
    const LapShape braking{.brake = c.points > 60 ? std::vector<Stretch>{{50, 60, 0.8f}} : std::vector<Stretch>{}};
    EXPECT_EQ(detect_corners(cruise_trace(c.points, braking)).size(), c.corners) << c.points << " points";
  }
}

// A zone opens at brake ≥ 0.1 and stays open while brake ≥ 0.05; NaN does neither. A later zone
// that starts fewer than 40 points after the current end point (150 → 189) is merged into it, and
// that end point then moves to the later zone's end (209 → 248 merges again).
TEST(DetectCorners, BrakingZones) {
  const struct {
    const char* what;
    std::vector<Stretch> brake;
    std::vector<size_t> ends;  // cruising speed: each zone's apex is its first point
  } cases[] = {
      {"next zone 39 points after the end point: merged", {{100, 150, 0.8f}, {189, 200, 0.8f}}, {160}},
      {"next zone 40 points after the end point: separate", {{100, 150, 0.8f}, {190, 200, 0.8f}}, {160, 250}},
      {"a merged zone's end point is the later zone's",
       {{100, 150, 0.8f}, {189, 209, 0.8f}, {248, 260, 0.8f}},
       {160}},
      {"brake of exactly 0.1 starts a zone", {{100, 110, 0.1f}}, {160}},
      {"brake just below 0.1 starts none", {{100, 110, just_below(0.1f)}}, {}},
      {"NaN brake starts none", {{100, 110, kNaN}}, {}},
      {"exactly 0.05 keeps a zone open",
       {{100, 110, 0.8f}, {110, 150, 0.05f}, {189, 200, 0.8f}},
       {160}},
      {"just below 0.05 ends a zone",
       {{100, 110, 0.8f}, {110, 150, just_below(0.05f)}, {189, 200, 0.8f}},
       {160, 249}},
      {"NaN ends a zone", {{100, 110, 0.8f}, {110, 150, kNaN}, {189, 200, 0.8f}}, {160, 249}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_ends(detect_corners(cruise_trace(1000, {.brake = c.brake}))), c.ends) << c.what;
  }
}

// A lift corner needs the speed to fall at least 3.0 below its running maximum and then climb back
// 3.0 within 299 points. A second minimum counts only after a new rise of 3.0 since the previous
// one. A NaN directly beside the minimum, on either side, leaves no corner, while a NaN two points
// before it does not matter.
TEST(DetectCorners, LiftMinimumNeedsAFallAndARecoveryOf3) {
  // The minimum is at 500 from a steady 32 m/s; 31.5 m/s is a partial recovery.
  const struct {
    const char* what;
    std::vector<Stretch> speed;
    std::vector<size_t> ends;
  } cases[] = {
      {"3.0 down, 3.0 back 299 points later", {at(500, 29.0f), {501, 799, 31.5f}}, {560}},
      {"3.0 down, 3.0 back only 300 points later", {at(500, 29.0f), {501, 800, 31.5f}}, {}},
      {"2.9 down", {at(500, 29.1f), {501, 1000, 40.0f}}, {}},
      {"just under 3.0 down", {at(500, just_above(29.0f)), {501, 1000, 40.0f}}, {}},
      {"just under 3.0 back", {at(500, 29.0f), {501, 1000, just_below(32.0f)}}, {}},
      {"flat bottom: its last point", {{498, 501, 29.0f}}, {560}},
      {"no new rise of 3.0 since the previous minimum",
       {at(300, 29.0f), {301, 550, 31.5f}, at(500, 29.0f)},
       {360}},
      {"a new rise of 3.0 since the previous minimum", {at(300, 29.0f), at(500, 29.0f)}, {360, 560}},
      {"NaN at the first point leaves the maximum to the next", {at(0, kNaN), at(300, 29.0f)}, {360}},
      {"NaN on the way leaves the maximum as it is",
       {at(298, kNaN), at(299, 30.0f), at(300, 29.0f)},
       {360}},
      {"NaN just before the minimum", {at(299, kNaN), at(300, 29.0f)}, {}},
      {"NaN just after the minimum", {at(300, 29.0f), at(301, kNaN)}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_ends(detect_corners(cruise_trace(1000, {.speed = c.speed}))), c.ends) << c.what;
  }
}

// A lift minimum closer than 150 points to a kept apex, before or after it, belongs to that corner
// and is dropped. Distances are measured only to kept apexes: 330 is 100 from the dropped 230 but
// 200 from 130, so it stays.
TEST(DetectCorners, LiftMinimumWithin150OfAKnownApexIsThatCorner) {
  const std::vector<Stretch> brake_at_100 = {{100, 110, 0.8f}};  // its apex: the 20 m/s point
  const struct {
    const char* what;
    std::vector<Stretch> brake;
    std::vector<Stretch> speed;
    std::vector<size_t> ends;
  } cases[] = {
      {"149 m after a braking apex", brake_at_100, {at(130, 20.0f), at(279, 29.0f)}, {190}},
      {"150 m after a braking apex", brake_at_100, {at(130, 20.0f), at(280, 29.0f)}, {190, 340}},
      {"149 m before a braking apex", {{200, 210, 0.8f}}, {at(230, 20.0f), at(81, 29.0f)}, {290}},
      {"150 m before a braking apex", {{200, 210, 0.8f}}, {at(230, 20.0f), at(80, 29.0f)}, {140, 290}},
      {"149 m after an accepted lift minimum", {}, {at(300, 29.0f), at(449, 29.0f)}, {360}},
      {"150 m after an accepted lift minimum", {}, {at(300, 29.0f), at(450, 29.0f)}, {360, 510}},
      {"near a dropped minimum only",
       brake_at_100,
       {at(130, 20.0f), at(230, 29.0f), at(330, 29.0f)},
       {190, 390}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_ends(detect_corners(cruise_trace(1000, {.speed = c.speed, .brake = c.brake}))), c.ends) << c.what;
  }
}

// Entry is the brake start, or for a lift corner the apex minus 120, floored at 0. The window
// starts 60 points before entry, also floored at 0: apex 181 gives entry 61 and start 1. The
// window ends 60 points after the first throttle ≥ 0.5 at or after the apex, or 60 after the apex
// if there is none, capped at the last point. The apex search runs to 250 points past the zone's
// end.
TEST(DetectCorners, WindowFromEntryToThrottle) {
  const struct {
    const char* what;
    size_t points;
    LapShape shape;
    size_t start;
    size_t end;
    size_t apex;  // of the window's own analysis
  } cases[] = {
      {"lift apex at 100: entry 0", 1000, {.speed = {at(100, 29.0f)}}, 0, 160, 100},
      {"lift apex at 130: entry 10", 1000, {.speed = {at(130, 29.0f)}}, 0, 190, 130},
      {"lift apex at 181: entry 61", 1000, {.speed = {at(181, 29.0f)}}, 1, 241, 181},
      {"lift apex at 500", 1000, {.speed = {at(500, 29.0f)}}, 320, 560, 500},
      {"flat bottom: placed at its last point, measured at its first",
       1000,
       {.speed = {{498, 501, 29.0f}}},
       320,
       560,
       498},
      {"braking from 30", 1000, {.brake = {{30, 40, 0.8f}}}, 0, 90, 30},
      {"braking from 60", 1000, {.brake = {{60, 70, 0.8f}}}, 0, 120, 60},
      {"braking from 61", 1000, {.brake = {{61, 70, 0.8f}}}, 1, 121, 61},
      {"apex 250 past the zone's end", 1000, {.speed = {at(360, 31.0f)}, .brake = {{100, 110, 0.8f}}}, 40, 420, 360},
      {"slower point 251 past the zone's end", 1000, {.speed = {at(361, 31.0f)}, .brake = {{100, 110, 0.8f}}}, 40, 160,
       100},
      {"apex search capped at the last point", 200, {.speed = {at(199, 31.0f)}, .brake = {{150, 160, 0.8f}}}, 90, 199,
       199},
      {"zone running to the end of the trace", 200, {.brake = {{180, 200, 0.8f}}}, 120, 199, 180},
      {"throttle back on 20 m past the apex",
       1000,
       {.brake = {{300, 310, 0.8f}}, .throttle = {{320, 1000, 1.0f}}},
       240,
       380,
       300},
      {"throttle of exactly 0.5",
       1000,
       {.brake = {{300, 310, 0.8f}}, .throttle = {at(320, 0.5f)}},
       240,
       380,
       300},
      {"throttle just below 0.5: at the apex",
       1000,
       {.brake = {{300, 310, 0.8f}}, .throttle = {{320, 1000, just_below(0.5f)}}},
       240,
       360,
       300},
      {"throttle only before the apex: at the apex",
       1000,
       {.brake = {{300, 310, 0.8f}}, .throttle = {{0, 300, 1.0f}}},
       240,
       360,
       300},
      {"no throttle near the end: the last point", 1000, {.brake = {{950, 960, 0.8f}}}, 890, 999, 950},
      {"throttle near the end: the last point",
       1000,
       {.brake = {{950, 960, 0.8f}}, .throttle = {{980, 1000, 1.0f}}},
       890,
       999,
       950},
  };
  for (const auto& c : cases) {
    const LapTrace t = cruise_trace(c.points, c.shape);
    const std::vector<CornerWindow> corners = detect_corners(t);
    ASSERT_EQ(corners.size(), 1u) << c.what;
    const CornerWindow& w = corners[0];
    EXPECT_EQ(w.number, 1) << c.what;
    EXPECT_EQ(w.start, c.start) << c.what;
    EXPECT_EQ(w.end, c.end) << c.what;
    EXPECT_EQ(w.analysis.apex, c.apex) << c.what;
    // The analysis stored with each window must equal a fresh `analyze_corner` over the same
    // bounds.
    EXPECT_EQ(describe(w.analysis), describe(analyze_corner(t, w.start, w.end))) << c.what;
  }
}

// Windows are ordered by apex along the lap, and equal apexes keep their zones' order. Each zone's
// start is 60 before its brake start (140 → 80, 200 → 140). Both share end 360, which is 300 + 60.
TEST(DetectCorners, EqualApexesKeepZoneOrderAndAreNumberedInOrder) {
  // Both zones' apex searches run to the last point and find the 20 m/s point; a lift corner
  // found after them in the candidate list comes first along the lap.
  const LapTrace t =
      cruise_trace(400, {.speed = {at(300, 20.0f), at(50, 29.0f)}, .brake = {{140, 150, 0.8f}, {200, 210, 0.8f}}});
  const std::vector<CornerWindow> corners = detect_corners(t);
  ASSERT_EQ(corners.size(), 3u);
  const struct {
    uint16_t number;
    size_t start;
    size_t end;
    size_t apex;
  } expected[] = {{1, 0, 110, 50}, {2, 80, 360, 300}, {3, 140, 360, 300}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(corners[i].number, expected[i].number) << i;
    EXPECT_EQ(corners[i].start, expected[i].start) << i;
    EXPECT_EQ(corners[i].end, expected[i].end) << i;
    EXPECT_EQ(corners[i].analysis.apex, expected[i].apex) << i;
  }
}

// A CornerAnalysis whose every field has a default, so that a row names only what it expects.
struct Measured {
  std::optional<size_t> brake_start = {};
  std::optional<size_t> release = {};
  std::optional<size_t> throttle_on = {};
  size_t apex = 0;
  float peak_brake = 0.0f;
  float min_speed = 0.0f;
  float span = 0.0f;
};

struct AnalyzeCase {
  const char* what;
  size_t points;
  LapShape shape;
  size_t first;
  size_t last;
  Measured expected;
};

// The fields are copied into a real `CornerAnalysis` so that both sides go through the same
// `describe` formatting.
void check(const AnalyzeCase& c) {
  const LapTrace t = cruise_trace(c.points, c.shape);
  CornerAnalysis expected;
  expected.brake_start = c.expected.brake_start;
  expected.release = c.expected.release;
  expected.throttle_on = c.expected.throttle_on;
  expected.apex = c.expected.apex;
  expected.peak_brake = c.expected.peak_brake;
  expected.min_speed = c.expected.min_speed;
  expected.span = c.expected.span;
  EXPECT_EQ(describe(analyze_corner(t, c.first, c.last)), describe(expected)) << c.what;
}

// Span is the time at `last` minus the time at `first`; 100 points at 32 m/s is 100/32 = 3.125 s.
// Braking starts at brake ≥ 0.1, and release is the first point below 0.05 after the last peak.
// The apex is sought from the brake start, and the throttle from the release, or from the apex
// when there is no release. A negative, NaN or inf − inf difference gives span 0, but +inf is
// kept.
TEST(AnalyzeCorner, MeasuresTheWindow) {
  // Windows [100, 200] and [90, 200] at cruising speed last 3.125 s and 3.4375 s.
  const AnalyzeCase cases[] = {
      {"nothing happens", 400, {}, 100, 200, {.apex = 100, .min_speed = 32.0f, .span = 3.125f}},
      {"equal minimum speeds: the earliest",
       400,
       {.speed = {at(120, 20.0f), at(140, 20.0f)}},
       100,
       200,
       {.apex = 120, .min_speed = 20.0f, .span = 3.125f}},
      {"equal peaks: the release is sought from the last",
       400,
       {.brake = {{100, 105, 0.8f}, {108, 113, 0.8f}}},
       90,
       200,
       {.brake_start = 100, .release = 113, .apex = 100, .peak_brake = 0.8f, .min_speed = 32.0f, .span = 3.4375f}},
      {"brake of 0.1 starts; 0.05 is no release",
       400,
       {.brake = {{100, 105, 0.1f}, {105, 110, 0.05f}}},
       90,
       200,
       {.brake_start = 100, .release = 110, .apex = 100, .peak_brake = 0.1f, .min_speed = 32.0f, .span = 3.4375f}},
      {"brake just below 0.1: no braking",
       400,
       {.brake = {{100, 110, just_below(0.1f)}}},
       90,
       200,
       {.apex = 90, .peak_brake = just_below(0.1f), .min_speed = 32.0f, .span = 3.4375f}},
      {"NaN brake neither starts nor releases",
       400,
       {.brake = {at(100, kNegNaN), {101, 110, 0.8f}, {110, 115, kNegNaN}}},
       90,
       200,
       {.brake_start = 101, .release = 115, .apex = 101, .peak_brake = 0.8f, .min_speed = 32.0f, .span = 3.4375f}},
      {"apex sought from the brake start",
       400,
       {.speed = {at(95, 20.0f), at(150, 25.0f)}, .brake = {{100, 110, 0.8f}}},
       90,
       200,
       {.brake_start = 100, .release = 110, .apex = 150, .peak_brake = 0.8f, .min_speed = 25.0f, .span = 3.4375f}},
      {"throttle sought from the release",
       400,
       {.speed = {at(150, 25.0f)}, .brake = {{100, 110, 0.8f}}, .throttle = {{115, 120, just_below(0.5f)}, at(120, 0.5f)}},
       90,
       200,
       {.brake_start = 100,
        .release = 110,
        .throttle_on = 120,
        .apex = 150,
        .peak_brake = 0.8f,
        .min_speed = 25.0f,
        .span = 3.4375f}},
      {"throttle sought from the apex without a release",
       400,
       {.speed = {at(150, 25.0f)}, .brake = {{100, 201, 0.8f}}, .throttle = {{120, 130, 1.0f}, {170, 180, 1.0f}}},
       90,
       200,
       {.brake_start = 100, .throttle_on = 170, .apex = 150, .peak_brake = 0.8f, .min_speed = 25.0f, .span = 3.4375f}},
      {"throttle sought from the apex without braking",
       400,
       {.speed = {at(150, 25.0f)}, .throttle = {{100, 110, 1.0f}, {170, 180, 1.0f}}},
       90,
       200,
       {.throttle_on = 170, .apex = 150, .min_speed = 25.0f, .span = 3.4375f}},
      {"one point",
       400,
       {.speed = {at(100, 20.0f)}, .brake = {at(100, 0.8f)}, .throttle = {at(100, 1.0f)}},
       100,
       100,
       {.brake_start = 100, .throttle_on = 100, .apex = 100, .peak_brake = 0.8f, .min_speed = 20.0f, .span = 0.0f}},
      {"last beyond the trace is capped",
       400,
       {.speed = {at(399, 20.0f)}},
       350,
       5000,
       {.apex = 399, .min_speed = 20.0f, .span = 1.53125f}},
      {"time running backwards: span 0",
       400,
       {.time = {at(200, 1.0f)}},
       100,
       200,
       {.apex = 100, .min_speed = 32.0f, .span = 0.0f}},
      {"NaN time at the last point: span 0",
       400,
       {.time = {at(200, kNaN)}},
       100,
       200,
       {.apex = 100, .min_speed = 32.0f, .span = 0.0f}},
      {"NaN time at the first point: span 0",
       400,
       {.time = {at(100, kNaN)}},
       100,
       200,
       {.apex = 100, .min_speed = 32.0f, .span = 0.0f}},
      {"infinite times at both ends: span 0",
       400,
       {.time = {{100, 400, kInf}}},
       100,
       200,
       {.apex = 100, .min_speed = 32.0f, .span = 0.0f}},
      {"infinite time at the last point only",
       400,
       {.time = {{150, 400, kInf}}},
       100,
       200,
       {.apex = 100, .min_speed = 32.0f, .span = kInf}},
  };
  for (const auto& c : cases) check(c);
}

// The NaN at 120 becomes the peak, so the release is sought after it and lands on 121, past the
// 0.8 stretch.
TEST(AnalyzeCorner, PositiveNaNBrakeIsThePeak) {
  // In the total order a positive NaN ranks above every number.
  const LapTrace t = cruise_trace(400, {.brake = {{100, 110, 0.8f}, at(120, kNaN)}});
  const CornerAnalysis a = analyze_corner(t, 90, 200);
  EXPECT_TRUE(std::isnan(a.peak_brake));
  EXPECT_EQ(a.brake_start, 100u);
  EXPECT_EQ(a.release, 121u);
}

// When `first` is not on the trace, or the window runs backwards, only the apex is set, to
// `first`, and it reads the speed there only when that point exists. The busy point at 50 is
// placed so that any forward scan from it would be caught.
TEST(AnalyzeCorner, WindowNotStartingOnTheTrace) {
  // The braking, slow and throttle point at 50 must not be measured in a window that does not
  // run forward from it.
  const LapShape busy = {.speed = {at(50, 20.0f)}, .brake = {at(50, 0.8f)}, .throttle = {at(50, 1.0f)}};
  const AnalyzeCase cases[] = {
      {"empty trace", 0, {}, 0, 10, {.apex = 0}},
      {"empty trace, reversed window", 0, {}, 7, 3, {.apex = 7}},
      {"first at the trace's end", 400, busy, 400, 450, {.apex = 400}},
      {"first and last beyond the trace", 400, busy, 1000, 2000, {.apex = 1000}},
      {"reversed window beyond the trace", 400, busy, 500, 450, {.apex = 500}},
      {"reversed window starting inside: the first point's speed", 400, busy, 50, 40,
       {.apex = 50, .min_speed = 20.0f}},
      {"reversed window from the last point", 400, busy, 399, 0, {.apex = 399, .min_speed = 32.0f}},
  };
  for (const auto& c : cases) check(c);
}

}  // namespace
}  // namespace revaz::analysis
