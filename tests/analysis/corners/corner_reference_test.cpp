/*
 * Tests that build a corner reference from a set of synthetic laps and compare a chosen lap
 * against it. Laps come from cruise_trace, with brake, speed, throttle and time reshaped by hand.
 * build_corner_reference picks the reference lap and one target analysis per corner.
 * compare_corners turns a chosen lap into one CornerDelta per corner, and corner_advice picks a
 * single piece of advice from a delta. Most reference tests run in both modes (optimal true and
 * false), and best_lap_reference must give the same result from an optimal reference as building
 * in best-lap mode directly.
 */
#include "analysis/corners/corner_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/corners/corner_detection.h"
#include "support/lap_traces.h"

namespace revaz::analysis {
namespace {

using test::at;
using test::cruise_trace;
using test::kCruise;
using test::lay;
using test::Stretch;

// Used as lap times and sample times to check how non-finite values are ranked and how they affect
// the gain.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

float just_above(float x) { return std::nextafter(x, kInf); }

// Lap 2 of n points at cruising speed with both pedals up, time advancing 1/32 s per metre, with
// the lap time and validity given and the brake applied over `brake`.
LapTrace make_lap(size_t n, float lap_time, bool valid, const std::vector<Stretch>& brake = {}) {
  LapTrace t = cruise_trace(n, {.brake = brake});
  t.lap = 2;
  t.lap_time = lap_time;
  t.valid = valid;
  return t;
}

// Makes the stretch from the start line to `end` take exactly `span` seconds; later points keep
// cruising.
void time_from_start(LapTrace& t, size_t end, float span) {
  // Spreads points 0 .. end-1 evenly over the span, so with span 5.20 and end 110, point 55 sits
  // at 2.60 s.
  for (size_t i = 0; i < end; ++i) t.time[i] = span * static_cast<float>(i) / static_cast<float>(end);
  // Set on its own so that time[end] is exactly `span`; span*end/end need not round back to it.
  t.time[end] = span;
  // From `end` on, each point keeps the cruising step of 1/kCruise s, so only the window's
  // duration differs between laps.
  for (size_t i = end + 1; i < t.points(); ++i) t.time[i] = span + static_cast<float>(i - end) / kCruise;
}

// Braking from 50 to 60 on a 400-point lap gives one corner whose window is [0, 110].
constexpr size_t kWindowEnd = 110;
// Brake at 0.8 from metre 50 up to 60, the brake stretch behind kWindowEnd.
const std::vector<Stretch> kBrakeAt50 = {{50, 60, 0.8f}};

// Prints every field of a delta at 9 significant digits, so a failing comparison shows which float
// or optional differs; absent metre values print as '-'.
std::string describe(const CornerDelta& d) {
  std::ostringstream out;
  out << std::setprecision(9);
  const auto metres = [&](const char* name, std::optional<int32_t> m) {
    out << name << '=';
    if (m) {
      out << *m;
    } else {
      out << '-';
    }
    out << ' ';
  };
  out << "T" << d.number << ' ';
  metres("braking_m", d.braking_m);
  metres("release_m", d.release_m);
  metres("throttle_m", d.throttle_m);
  out << "time_s=" << d.time_s << " brake_peak_pp=" << d.brake_peak_pp << " apex_kmh=" << d.apex_kmh
      << " advice=" << static_cast<int>(d.advice.kind) << '/' << d.advice.metres << '/' << d.advice.amount;
  return out.str();
}

// The reference is the fastest valid lap, and the first in the list wins ties. A NaN time ranks
// slowest, and +infinity ranks just ahead of NaN. In the first case the 95.2 s lap is invalid, so
// of the two 95.8 s laps the one braking at 140 wins. With no valid lap, or no lap at all, no
// reference is built.
TEST(BuildCornerReference, ReferenceIsTheFastestValidLapFirstOnTies) {
  // Each lap brakes at its own point, so the reference's corner tells which lap it is.
  struct Lap {
    float lap_time;
    bool valid;
    size_t brake_from;
  };
  const struct {
    const char* what;
    std::vector<Lap> laps;
    std::optional<size_t> brake_from;
    float reference_lap_time;
  } cases[] = {
      {"invalid fastest, tie for the best valid",
       {{95.2f, false, 100}, {96.0f, true, 120}, {95.8f, true, 140}, {95.8f, true, 160}},
       140,
       95.8f},
      {"a NaN lap time ranks above every time", {{kNaN, true, 100}, {96.0f, true, 120}}, 120, 96.0f},
      {"an infinite lap time ranks below NaN", {{kNaN, true, 100}, {kInf, true, 120}}, 120, kInf},
      {"no valid lap", {{95.2f, false, 100}, {96.0f, false, 120}}, std::nullopt, 0.0f},
      {"no lap", {}, std::nullopt, 0.0f},
  };
  for (const auto& c : cases) {
    std::vector<LapTrace> laps;
    // Each lap is 400 points long with a 10 m brake stretch of its own, so the single corner's
    // brake_start shows which lap was chosen.
    for (const Lap& l : c.laps) laps.push_back(make_lap(400, l.lap_time, l.valid, {{l.brake_from, l.brake_from + 10, 0.8f}}));
    for (const bool optimal : {false, true}) {
      const std::optional<CornerReference> r = build_corner_reference(laps, optimal);
      ASSERT_EQ(r.has_value(), c.brake_from.has_value()) << c.what;
      if (!r) continue;
      ASSERT_EQ(r->corners.size(), 1u) << c.what;
      EXPECT_EQ(r->corners[0].analysis.brake_start, c.brake_from) << c.what;
      EXPECT_EQ(r->reference_lap_time, c.reference_lap_time) << c.what;
      // Every lap takes the same time over the window, so nothing is gained.
      EXPECT_EQ(r->optimal_lap_time, c.reference_lap_time) << c.what;
    }
  }
}

// The 199-point lap is the fastest valid lap, so it stays the reference even though no corner is
// found on it. The longer lap does not replace it, so there are no targets and comparing any lap
// yields no deltas.
TEST(BuildCornerReference, ShortReferenceLapHasNoCorners) {
  const std::vector<LapTrace> laps = {make_lap(199, 90.0f, true, kBrakeAt50), make_lap(400, 95.0f, true, kBrakeAt50)};
  for (const bool optimal : {false, true}) {
    const std::optional<CornerReference> r = build_corner_reference(laps, optimal);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->corners.empty());
    EXPECT_TRUE(r->targets.empty());
    EXPECT_EQ(r->reference_lap_time, 90.0f);
    EXPECT_EQ(r->optimal_lap_time, 90.0f);
    EXPECT_TRUE(compare_corners(*r, laps[1]).empty());
  }
}

// The reference takes 5.20 s over the window [0, 110]. The fastest valid pass takes 5.05 s. The
// invalid 4.0 s pass is ignored, and the equally fast later_tie loses to the earlier lap in the
// list. The 0.15 s gain lowers optimal_lap_time in both modes, but only optimal mode takes the
// fastest pass's analysis as the target.
TEST(BuildCornerReference, OptimalTimeAndTargetsFromEachCornersFastestPass) {
  LapTrace reference = make_lap(400, 95.8f, true, kBrakeAt50);
  time_from_start(reference, kWindowEnd, 5.20f);
  LapTrace fastest = make_lap(400, 96.5f, true, {{55, 60, 0.8f}});  // brakes 5 m later
  time_from_start(fastest, kWindowEnd, 5.05f);
  LapTrace middle = make_lap(400, 96.0f, true, kBrakeAt50);
  time_from_start(middle, kWindowEnd, 5.10f);
  LapTrace invalid = make_lap(400, 90.0f, false, kBrakeAt50);
  time_from_start(invalid, kWindowEnd, 4.0f);
  LapTrace later_tie = make_lap(400, 96.5f, true, {{57, 60, 0.8f}});  // as fast, later in the list
  time_from_start(later_tie, kWindowEnd, 5.05f);
  const std::vector<LapTrace> laps = {reference, middle, invalid, fastest, later_tie};

  // Computed by float subtraction so that 95.8f - gain below can be compared exactly; EXPECT_NEAR
  // only confirms it is about 0.15.
  const float gain = 5.20f - 5.05f;
  EXPECT_NEAR(gain, 0.15f, 1e-6f);
  for (const bool optimal : {false, true}) {
    const std::optional<CornerReference> r = build_corner_reference(laps, optimal);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->corners.size(), 1u);
    ASSERT_EQ(r->targets.size(), 1u);
    EXPECT_EQ(r->corners[0].start, 0u);
    EXPECT_EQ(r->corners[0].end, kWindowEnd);
    EXPECT_EQ(r->corners[0].analysis.span, 5.20f);
    EXPECT_EQ(r->reference_lap_time, 95.8f);
    EXPECT_EQ(r->optimal_lap_time, 95.8f - gain);
    const CornerAnalysis& target = r->targets[0];
    if (optimal) {
      // The target is the fastest pass's own analysis of the same window, braking at 55.
      EXPECT_EQ(target, analyze_corner(fastest, 0, kWindowEnd));
      EXPECT_EQ(target.brake_start, 55u);
      EXPECT_EQ(target.span, 5.05f);
    } else {
      // In best-lap mode the target is the reference lap's own corner analysis.
      EXPECT_EQ(target, r->corners[0].analysis);
      EXPECT_EQ(target.brake_start, 50u);
    }
  }

  // The report measures the corners once and takes the best-lap mode from the optimal one.
  const std::optional<CornerReference> optimal = build_corner_reference(laps, true);
  const std::optional<CornerReference> best = build_corner_reference(laps, false);
  ASSERT_TRUE(optimal && best);
  // best_lap_reference must match a reference built directly in best-lap mode, field by field.
  const CornerReference derived = best_lap_reference(*optimal);
  EXPECT_EQ(derived.corners, best->corners);
  EXPECT_EQ(derived.targets, best->targets);
  EXPECT_EQ(derived.reference_lap_time, best->reference_lap_time);
  EXPECT_EQ(derived.optimal_lap_time, best->optimal_lap_time);
}

// A lap counts toward the optimal time only if it is valid and has a point at the window's end. A
// lap of kWindowEnd points ends at index 109, so its 1.0 s is ignored. A slower pass (5.30 s
// against 5.20 s) gains nothing rather than costing time.
TEST(BuildCornerReference, OnlyValidLapsCoveringTheWindowCount) {
  const struct {
    const char* what;
    size_t points;
    bool valid;
    float span;  // from the start line to the window's end, or to the lap's last point
    float optimal_lap_time;
  } cases[] = {
      {"ends on the window's last point", kWindowEnd + 1, true, 5.05f, 95.8f - (5.20f - 5.05f)},
      {"ends one point short of it", kWindowEnd, true, 1.0f, 95.8f},
      {"invalid", 400, false, 4.0f, 95.8f},
      {"slower through the corner", 400, true, 5.30f, 95.8f},
  };
  for (const auto& c : cases) {
    LapTrace reference = make_lap(400, 95.8f, true, kBrakeAt50);
    time_from_start(reference, kWindowEnd, 5.20f);
    LapTrace other = make_lap(c.points, 97.0f, c.valid, kBrakeAt50);
    // Clamped so that time_from_start stays inside a lap shorter than the window: for 110 points
    // the span ends at index 109.
    time_from_start(other, std::min(kWindowEnd, c.points - 1), c.span);
    const std::vector<LapTrace> laps = {other, reference};
    const std::optional<CornerReference> r = build_corner_reference(laps, true);
    ASSERT_TRUE(r.has_value()) << c.what;
    ASSERT_EQ(r->corners.size(), 1u) << c.what;
    EXPECT_EQ(r->optimal_lap_time, c.optimal_lap_time) << c.what;
  }
}

// The reference runs 1/16 s per point. The quicker lap covers points 60 to 100 in 0.5 s less. That
// stretch lies in both windows, so the gain is counted once per corner: 95.0 - 2 * 0.5 = 94.0.
TEST(BuildCornerReference, OverlappingWindowsCountTheSharedStretchTwice) {
  // Two corners, windows [0, 110] and [40, 160]; the other lap is 0.5 s quicker between 60 and
  // 100 only, inside both windows.
  LapTrace reference = make_lap(400, 95.0f, true, {{50, 60, 0.8f}, {100, 110, 0.8f}});
  for (size_t i = 0; i < reference.points(); ++i) reference.time[i] = static_cast<float>(i) * 0.0625f;
  LapTrace quicker = reference;
  quicker.lap_time = 96.0f;
  // 0.046875 s per point is 3/4 of the reference's pace. Point 99 lands at 5.578125 s, still
  // before the shifted point 100 at 5.75 s, so time stays in order.
  for (size_t i = 61; i < 100; ++i) quicker.time[i] = 3.75f + static_cast<float>(i - 60) * 0.046875f;
  // Every point from 100 on is 0.5 s earlier than on the reference, which fixes the total gain at
  // 0.5 s.
  for (size_t i = 100; i < quicker.points(); ++i) quicker.time[i] -= 0.5f;
  ASSERT_EQ(reference.time.back() - quicker.time.back(), 0.5f);
  ASSERT_TRUE(std::is_sorted(quicker.time.begin(), quicker.time.end()));

  const std::vector<LapTrace> laps = {reference, quicker};
  const std::optional<CornerReference> r = build_corner_reference(laps, false);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->corners.size(), 2u);
  EXPECT_EQ(r->corners[0].start, 0u);
  EXPECT_EQ(r->corners[0].end, 110u);
  EXPECT_EQ(r->corners[1].start, 40u);
  EXPECT_EQ(r->corners[1].end, 160u);
  EXPECT_EQ(r->optimal_lap_time, 94.0f);
}

TEST(BuildCornerReference, GainThatIsNotANumberCountsAsNone) {
  // Infinite times make the window's span infinite on every lap; infinity minus infinity gains
  // nothing rather than spoiling the optimal time.
  LapTrace reference = make_lap(400, 95.0f, true, kBrakeAt50);
  // Every time from point 100 on is infinite, so the window's end time, and with it the span, is
  // infinite on both laps.
  std::fill(reference.time.begin() + 100, reference.time.end(), kInf);
  const std::vector<LapTrace> laps = {reference, reference};
  const std::optional<CornerReference> r = build_corner_reference(laps, false);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->corners.size(), 1u);
  EXPECT_EQ(r->corners[0].analysis.span, kInf);
  EXPECT_EQ(r->optimal_lap_time, 95.0f);
}

// Every delta the target allows is exactly 0 m, and the rest stay absent. Time, brake peak and
// apex differences are 0 and there is no advice, as in a default CornerDelta. The third corner's
// brake lasts to the lap's last point, so it has no release and no throttle.
TEST(CompareCorners, ReferenceLapAgainstItselfInBestLapMode) {
  // T1: braking, released, throttle back on; T2: a lift with throttle back on; T3: braking to the
  // end of the lap, never released, no throttle.
  LapTrace lap = make_lap(1000, 95.0f, true, {{100, 120, 0.8f}, {800, 1000, 0.8f}});
  lay(lap.speed, {at(150, 20.0f), at(500, 29.0f)});
  lay(lap.throttle, {{170, 200, 1.0f}, {520, 530, 1.0f}});
  const std::vector<LapTrace> laps = {lap};
  const std::optional<CornerReference> r = build_corner_reference(laps, false);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->corners.size(), 3u);
  const struct {
    bool braking;
    bool release;
    bool throttle;
  } present[] = {{true, true, true}, {false, false, true}, {true, false, false}};
  const std::vector<CornerDelta> deltas = compare_corners(*r, lap);
  ASSERT_EQ(deltas.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const CornerAnalysis& t = r->targets[i];
    ASSERT_EQ(t.brake_start.has_value(), present[i].braking) << i;
    ASSERT_EQ(t.release.has_value(), present[i].release) << i;
    ASSERT_EQ(t.throttle_on.has_value(), present[i].throttle) << i;
    // A default delta carries zero time, peak and apex differences and the default (no) advice.
    CornerDelta expected;
    expected.number = static_cast<uint16_t>(i + 1);
    if (present[i].braking) expected.braking_m = 0;
    if (present[i].release) expected.release_m = 0;
    if (present[i].throttle) expected.throttle_m = 0;
    EXPECT_EQ(describe(deltas[i]), describe(expected)) << i;
  }
}

// A corner is compared only if the lap has a point at its end and a target exists for it. Corner 1
// ends at 3500 and needs 3501 points; corner 2 ends at 3499 and needs 3500. Corner 3 has no third
// target and is never compared. Deltas come out in corner order.
TEST(CompareCorners, SkipsCornersTheLapDoesNotCover) {
  CornerReference r;
  r.corners = {
      {.number = 1, .start = 3400, .end = 3500, .analysis = {}},
      {.number = 2, .start = 3400, .end = 3499, .analysis = {}},
      {.number = 3, .start = 0, .end = 100, .analysis = {}},  // no target: not compared
  };
  r.targets = {CornerAnalysis{}, CornerAnalysis{}};
  const struct {
    size_t points;
    std::vector<uint16_t> numbers;
  } cases[] = {{3500, {2}}, {3501, {1, 2}}, {3499, {}}, {0, {}}};
  for (const auto& c : cases) {
    std::vector<uint16_t> numbers;
    for (const CornerDelta& d : compare_corners(r, make_lap(c.points, 99.0f, true))) numbers.push_back(d.number);
    EXPECT_EQ(numbers, c.numbers) << c.points << " points";
  }
}

// The reference lap brakes at 0.8 from 300 to 340, is slowest (20 m/s) at 360 and back on the
// throttle at 380: one corner, window [240, 440].
LapTrace compared_reference_lap() {
  // Braking from metre 300 at 0.8, slowest at 360, back on the throttle at 380, on a 1000-point
  // lap.
  LapTrace lap = make_lap(1000, 95.0f, true, {{300, 340, 0.8f}});
  lay(lap.speed, {at(360, 20.0f)});
  lay(lap.throttle, {{380, 420, 1.0f}});
  return lap;
}

// Each case changes one or two inputs of the chosen lap, and the delta is the chosen lap's value
// minus the target's. Braking, throttle and release are in metres, the brake peak in percentage
// points and the apex in km/h.
TEST(CompareCorners, DifferencesAreSelectedMinusTarget) {
  CornerDelta same;
  same.number = 1;
  same.braking_m = 0;
  same.release_m = 0;
  same.throttle_m = 0;
  const auto with = [&](auto change) {
    CornerDelta d = same;
    change(d);
    return d;
  };
  // 1 m/s slower is -3.6 km/h, past the -3.0 km/h advice threshold, so the ApexSlower amount is
  // +3.6.
  const float slower_kmh = (19.0f - 20.0f) * 3.6f;
  const struct {
    const char* what;
    void (*drive)(LapTrace&);
    CornerDelta expected;
  } cases[] = {
      {"the same driving", [](LapTrace&) {}, same},
      {"brakes 7 m later",
       [](LapTrace& l) { lay(l.brake, {{300, 307, 0.0f}}); },
       with([](CornerDelta& d) {
         d.braking_m = 7;
         d.advice = {CornerAdviceKind::BrakeLater, 7, 0.0f};
       })},
      {"brakes 4 m later", [](LapTrace& l) { lay(l.brake, {{300, 304, 0.0f}}); },
       with([](CornerDelta& d) { d.braking_m = 4; })},
      {"brakes 5 m earlier",
       [](LapTrace& l) { lay(l.brake, {{295, 300, 0.8f}}); },
       with([](CornerDelta& d) {
         d.braking_m = -5;
         d.advice = {CornerAdviceKind::BrakeEarlier, 5, 0.0f};
       })},
      {"brakes 4 m earlier", [](LapTrace& l) { lay(l.brake, {{296, 300, 0.8f}}); },
       with([](CornerDelta& d) { d.braking_m = -4; })},
      {"releases 10 m later", [](LapTrace& l) { lay(l.brake, {{340, 350, 0.8f}}); },
       with([](CornerDelta& d) { d.release_m = 10; })},
      {"brakes at 0.6", [](LapTrace& l) { lay(l.brake, {{300, 340, 0.6f}}); },
       with([](CornerDelta& d) { d.brake_peak_pp = (0.6f - 0.8f) * 100.0f; })},
      {"1.0 m/s slower at the apex",
       [](LapTrace& l) { lay(l.speed, {at(360, 19.0f)}); },
       with([&](CornerDelta& d) {
         d.apex_kmh = slower_kmh;
         d.advice = {CornerAdviceKind::ApexSlower, 0, -slower_kmh};
       })},
      {"slower at the apex and braking 5 m later",
       [](LapTrace& l) {
         lay(l.speed, {at(360, 19.0f)});
         lay(l.brake, {{300, 305, 0.0f}});
       },
       with([&](CornerDelta& d) {
         d.braking_m = 5;
         d.apex_kmh = slower_kmh;
         d.advice = {CornerAdviceKind::BrakeLater, 5, 0.0f};
       })},
      {"slower at the apex and throttle 5 m later",
       [](LapTrace& l) {
         lay(l.speed, {at(360, 19.0f)});
         lay(l.throttle, {{380, 385, 0.0f}});
       },
       with([&](CornerDelta& d) {
         d.throttle_m = 5;
         d.apex_kmh = slower_kmh;
         d.advice = {CornerAdviceKind::ApexSlower, 0, -slower_kmh};
       })},
      {"throttle 5 m later",
       [](LapTrace& l) { lay(l.throttle, {{380, 385, 0.0f}}); },
       with([](CornerDelta& d) {
         d.throttle_m = 5;
         d.advice = {CornerAdviceKind::ThrottleLater, 5, 0.0f};
       })},
      {"1/16 s quicker through the window",
       [](LapTrace& l) {
         // Points 400 and 401 take no time.
         for (size_t i = 400; i < l.points(); ++i) l.time[i] -= static_cast<float>(std::min<size_t>(i - 399, 2)) / kCruise;
       },
       with([](CornerDelta& d) {
         d.time_s = -0.0625f;
         d.advice = {CornerAdviceKind::CornerFaster, 0, 0.0625f};
       })},
      {"never brakes: throttle sought from the apex",
       [](LapTrace& l) {
         // With no brake, the 250 .. 260 throttle stretch lies before the apex and is not taken.
         // Throttle is still found at 380 (0 m), and the peak falls by the full 80 pp, which gives
         // no advice.
         lay(l.brake, {{300, 340, 0.0f}});
         lay(l.throttle, {{250, 260, 1.0f}});
       },
       with([](CornerDelta& d) {
         d.braking_m = std::nullopt;
         d.release_m = std::nullopt;
         d.brake_peak_pp = (0.0f - 0.8f) * 100.0f;
       })},
  };
  const std::vector<LapTrace> laps = {compared_reference_lap()};
  const std::optional<CornerReference> r = build_corner_reference(laps, false);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->corners.size(), 1u);
  ASSERT_EQ(r->corners[0].start, 240u);
  ASSERT_EQ(r->corners[0].end, 440u);
  for (const auto& c : cases) {
    LapTrace selected = compared_reference_lap();
    // The chosen lap need not be valid to be compared.
    selected.valid = false;
    c.drive(selected);
    const std::vector<CornerDelta> deltas = compare_corners(*r, selected);
    ASSERT_EQ(deltas.size(), 1u) << c.what;
    EXPECT_EQ(describe(deltas[0]), describe(c.expected)) << c.what;
    // describe gives a readable failure, and the direct equality checks any field that describe
    // leaves out.
    EXPECT_EQ(deltas[0], c.expected) << c.what;
  }
}

// Advice rules are checked in order: brake later (+5 m or more), brake earlier (-5 m or less),
// apex slower (-3.0 km/h or less), throttle later (+5 m or more), corner faster (-0.05 s or less).
// The amounts are positive magnitudes. NaN never triggers advice, and release and brake peak never
// give any.
TEST(CornerAdvice, FirstConditionThatHoldsWins) {
  const auto delta = [](std::optional<int32_t> braking, float apex_kmh, std::optional<int32_t> throttle, float time_s) {
    CornerDelta d;
    d.braking_m = braking;
    d.throttle_m = throttle;
    d.time_s = time_s;
    d.apex_kmh = apex_kmh;
    return d;
  };
  CornerDelta release_and_peak;
  release_and_peak.release_m = 50;
  release_and_peak.brake_peak_pp = -50.0f;
  const std::optional<int32_t> none;
  const CornerAdvice no_advice{};
  const struct {
    const char* what;
    CornerDelta delta;
    CornerAdvice expected;
  } cases[] = {
      {"nothing measured", delta(none, 0.0f, none, 0.0f), no_advice},
      {"all zero", delta(0, 0.0f, 0, 0.0f), no_advice},
      {"release and brake peak give no advice", release_and_peak, no_advice},
      {"braking +4", delta(4, 0.0f, none, 0.0f), no_advice},
      {"braking +5", delta(5, 0.0f, none, 0.0f), {CornerAdviceKind::BrakeLater, 5, 0.0f}},
      {"braking -4", delta(-4, 0.0f, none, 0.0f), no_advice},
      {"braking -5", delta(-5, 0.0f, none, 0.0f), {CornerAdviceKind::BrakeEarlier, 5, 0.0f}},
      {"apex -3.0 km/h", delta(none, -3.0f, none, 0.0f), {CornerAdviceKind::ApexSlower, 0, 3.0f}},
      {"apex just above -3.0 km/h", delta(none, just_above(-3.0f), none, 0.0f), no_advice},
      {"apex NaN", delta(none, kNaN, none, 0.0f), no_advice},
      {"throttle +4", delta(none, 0.0f, 4, 0.0f), no_advice},
      {"throttle +5", delta(none, 0.0f, 5, 0.0f), {CornerAdviceKind::ThrottleLater, 5, 0.0f}},
      {"time -0.05 s", delta(none, 0.0f, none, -0.05f), {CornerAdviceKind::CornerFaster, 0, 0.05f}},
      {"time just above -0.05 s", delta(none, 0.0f, none, just_above(-0.05f)), no_advice},
      {"time NaN", delta(none, 0.0f, none, kNaN), no_advice},
      {"braking later before everything", delta(5, -10.0f, 10, -1.0f), {CornerAdviceKind::BrakeLater, 5, 0.0f}},
      {"braking earlier before the apex", delta(-5, -10.0f, 10, -1.0f), {CornerAdviceKind::BrakeEarlier, 5, 0.0f}},
      {"apex before the throttle", delta(4, -3.0f, 10, -1.0f), {CornerAdviceKind::ApexSlower, 0, 3.0f}},
      {"throttle before the time", delta(-4, -2.9f, 5, -1.0f), {CornerAdviceKind::ThrottleLater, 5, 0.0f}},
      {"time last", delta(4, -2.9f, 4, -1.0f), {CornerAdviceKind::CornerFaster, 0, 1.0f}},
  };
  for (const auto& c : cases) {
    const CornerAdvice a = corner_advice(c.delta);
    // Kinds are compared as int so a mismatch prints as a number.
    EXPECT_EQ(static_cast<int>(a.kind), static_cast<int>(c.expected.kind)) << c.what;
    EXPECT_EQ(a.metres, c.expected.metres) << c.what;
    EXPECT_EQ(a.amount, c.expected.amount) << c.what;
  }
}

}  // namespace
}  // namespace revaz::analysis
