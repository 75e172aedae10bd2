// Generated sessions through the whole lap analysis: frames -> LapTraceRecorder -> corners ->
// reference and comparison, checked against what the generator planted. Two tracks:
//   - the boundary track, whose corners sit on the detection's edges (braking zones 39 and 40 m
//     apart, lift dips of 3.0 and 2.9 m/s, lift minima 149 and 150 m from a braking apex, a last
//     corner whose throttle never comes back to 0.5);
//   - the variation track, driven lap after lap with known changes (a reference lap, a lap that
//     is fastest in one corner but slower overall, pit, incident and gap laps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "analysis/corners/corner_detection.h"
#include "analysis/corners/corner_reference.h"
#include "analysis/laps/lap_trace_recorder.h"
#include "support/synthetic_laps.h"

namespace revaz::analysis {
namespace {

using test::BrakingCorner;
using test::CornerChange;
using test::LapPlan;
using test::LiftCorner;
using test::SessionPlan;
using test::SyntheticLaps;

std::vector<LapTrace> record(const std::vector<sim::SimFrame>& frames) {
  LapTraceRecorder recorder;
  std::vector<LapTrace> traces;
  for (const sim::SimFrame& frame : frames) {
    if (auto trace = recorder.push_frame(frame)) traces.push_back(std::move(*trace));
  }
  return traces;
}

// ---- The boundary track ----

BrakingCorner braking(double start, double length, float peak, double apex, double min_speed, double throttle_on,
                      double exit_length) {
  BrakingCorner c;
  c.brake_start = start;
  c.brake_length = length;
  c.brake_peak = peak;
  c.apex = apex;
  c.min_speed = min_speed;
  c.throttle_on = throttle_on;
  c.exit_length = exit_length;
  return c;
}

LiftCorner lift(double apex, double depth, double fall, double recovery) { return {apex, depth, fall, recovery}; }

test::Track boundary_track() {
  test::Track t;
  t.length = 4800.5f;
  t.cruise_speed = 50.0;
  t.braking = {
      braking(300, 60, 0.8f, 400, 22, 440, 150),
      // Released at 1250, braking again 40 m later: two corners. The first is the slower, so each
      // zone's apex search ends on its own apex.
      braking(1200, 50, 0.8f, 1255, 20, 1262, 60),
      braking(1290, 40, 0.7f, 1350, 26, 1370, 150),
      // Released at 1840, braking again 39 m later: one corner. The driver stays off the
      // throttle in between (the first corner's throttle point lies after the second braking).
      braking(1800, 40, 0.9f, 1845, 30, 1900, 100),
      braking(1879, 41, 0.8f, 1950, 21, 1975, 150),
      braking(2460, 40, 0.8f, 2530, 20, 2550, 80),
      braking(3110, 40, 0.8f, 3180, 20, 3200, 80),
      braking(4300, 40, 0.8f, 4380, 25, 0, 150),
  };
  t.braking.back().part_throttle_to_line = true;
  t.lifts = {
      lift(2381, 3.0, 40, 60),   // 149 m before the apex at 2530: the same corner
      lift(3030, 3.0, 40, 60),   // 150 m before the apex at 3180: a corner of its own
      lift(3700, 2.9, 40, 150),  // 0.1 m/s short of a corner
  };
  return t;
}

struct ExpectedCorner {
  size_t start;
  size_t end;
  std::optional<size_t> brake_start;
  std::optional<size_t> release;
  size_t apex;
  float min_speed;
  std::optional<size_t> throttle_on;
};

TEST(SyntheticLaps, BoundaryCornersAreDetectedWherePlanted) {
  const std::optional<size_t> none;
  // Every window starts 60 m before its entry (the brake start, or 120 m before a lift apex) and
  // ends 60 m after the throttle is back (or after the apex when it never is).
  const ExpectedCorner expected[] = {
      {240, 500, 300, 360, 400, 22.0f, 440},
      {1140, 1322, 1200, 1250, 1255, 20.0f, 1262},
      // Opened 40 m after the corner before, so its window reaches back into that corner's
      // braking and slowest point, which it measures.
      {1230, 1430, 1230, 1250, 1255, 20.0f, 1262},
      // The two zones 39 m apart: one corner from the first brake start to the lower apex; the
      // harder first braking holds the peak, so the release is the first zone's.
      {1740, 2035, 1800, 1840, 1950, 21.0f, 1975},
      // The lift 149 m before it is not a corner of its own.
      {2400, 2610, 2460, 2500, 2530, 20.0f, 2550},
      // The lift 150 m before the next apex: a corner without braking, entry 120 m before it.
      {2850, 3100, none, none, 3030, 47.0f, 3040},
      {3050, 3260, 3110, 3150, 3180, 20.0f, 3200},
      // Throttle never back to 0.5: the window ends 60 m after the apex. The 2.9 m/s dip before
      // it is no corner.
      {4240, 4440, 4300, 4340, 4380, 25.0f, none},
  };
  // Noise on the straights must not move anything: several seeds give the same corners.
  for (uint32_t seed : {1u, 2u, 3u}) {
    SessionPlan plan;
    plan.track = boundary_track();
    plan.laps.resize(2);
    plan.seed = seed;
    const SyntheticLaps session = test::generate_laps(plan);
    const std::vector<LapTrace> traces = record(session.frames);
    ASSERT_EQ(traces.size(), 2u) << "seed " << seed;
    for (const LapTrace& trace : traces) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", lap " << trace.lap);
      EXPECT_TRUE(trace.valid);
      ASSERT_EQ(trace.points(), 4800u);
      const std::vector<CornerWindow> corners = detect_corners(trace);
      ASSERT_EQ(corners.size(), std::size(expected));
      for (size_t i = 0; i < corners.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "corner " << i + 1);
        const CornerWindow& w = corners[i];
        const ExpectedCorner& e = expected[i];
        EXPECT_EQ(w.number, i + 1);
        EXPECT_EQ(w.start, e.start);
        EXPECT_EQ(w.end, e.end);
        EXPECT_EQ(w.analysis.brake_start, e.brake_start);
        EXPECT_EQ(w.analysis.release, e.release);
        EXPECT_EQ(w.analysis.apex, e.apex);
        EXPECT_EQ(w.analysis.min_speed, e.min_speed);
        EXPECT_EQ(w.analysis.throttle_on, e.throttle_on);
      }
    }
  }
}

// ---- The variation track ----

constexpr size_t kCorner1 = 0;  // braking corner indices on the variation track
constexpr size_t kCorner2 = 1;
constexpr size_t kCorner4 = 2;

// Three braking corners and a lift, far enough apart that the windows do not overlap.
test::Track variation_track() {
  test::Track t;
  t.length = 3400.5f;
  t.cruise_speed = 50.0;
  t.braking = {
      braking(400, 60, 0.85f, 500, 22, 530, 180),
      braking(1100, 50, 0.7f, 1180, 26, 1210, 200),
      braking(2400, 70, 0.9f, 2500, 18, 2540, 250),
  };
  t.lifts = {lift(1800, 6.0, 80, 200)};
  return t;
}

CornerChange brake_later(size_t corner, double m) { return {corner, m, 0.0, 0.0}; }
CornerChange faster_apex(size_t corner, double mps) { return {corner, 0.0, mps, 0.0}; }
CornerChange throttle_later(size_t corner, double m) { return {corner, 0.0, 0.0, m}; }

// Lap 0 is an out lap from 1500 m. Lap 2 is the fastest valid lap; lap 3 is the fastest through
// corner 2 and slower overall; laps 4 (pit road), 5 (incident) and 7 (1.5 s hole) would beat
// lap 2 but are not valid; lap 6 has a 1.0 s hole and stays valid.
SessionPlan variation_plan(uint32_t seed = 5) {
  SessionPlan plan;
  plan.track = variation_track();
  plan.first_lap = 0;
  plan.start_distance = 1500.0;
  plan.seed = seed;
  plan.laps.resize(8);
  plan.laps[2].changes = {brake_later(kCorner1, 7), faster_apex(kCorner4, 1)};
  plan.laps[3].changes = {faster_apex(kCorner2, 2), faster_apex(kCorner1, -2), faster_apex(kCorner4, -2)};
  plan.laps[4].changes = {brake_later(kCorner1, 10), faster_apex(kCorner2, 3), faster_apex(kCorner4, 2)};
  plan.laps[4].pit_from = 2900.0;
  plan.laps[4].pit_to = 3300.0;
  plan.laps[5].changes = {brake_later(kCorner1, 10), faster_apex(kCorner4, 3)};
  plan.laps[5].incident_at = 800.0;
  plan.laps[6].changes = {throttle_later(kCorner2, 8), faster_apex(kCorner4, -1)};
  plan.laps[6].hole = test::Hole{3000.0, 1.0};
  plan.laps[7].changes = {faster_apex(kCorner4, 3)};
  plan.laps[7].hole = test::Hole{3000.0, 1.5};
  return plan;
}

// The session time between the last frame before `at` metres of `lap` and the next frame.
double hole_after(const SyntheticLaps& s, int32_t lap, double at) {
  for (size_t i = 0; i + 1 < s.frames.size(); ++i) {
    if (s.frames[i].player->lap == lap && s.frames[i].player->lap_dist >= at) {
      return s.frames[i + 1].session_time - s.frames[i].session_time;
    }
  }
  return 0.0;
}

TEST(SyntheticLaps, LapsComeOutWithThePlantedValidityAndTimes) {
  const SessionPlan plan = variation_plan();
  const SyntheticLaps session = test::generate_laps(plan);
  // The holes are what they claim: exactly 1.0 s (not marked), and 1.5 s.
  ASSERT_EQ(hole_after(session, 6, 3000.0), 1.0);
  ASSERT_GT(hole_after(session, 7, 3000.0), 1.4);

  const std::vector<LapTrace> traces = record(session.frames);
  ASSERT_EQ(traces.size(), session.laps.size());
  const bool valid[] = {false, true, true, true, false, false, true, false};
  for (size_t i = 0; i < traces.size(); ++i) {
    const LapTrace& trace = traces[i];
    const test::LapTruth& truth = session.laps[i];
    SCOPED_TRACE(testing::Message() << "lap " << truth.lap);
    EXPECT_EQ(trace.lap, static_cast<int32_t>(i));
    EXPECT_EQ(trace.valid, valid[i]);
    EXPECT_EQ(truth.valid, valid[i]);
    ASSERT_EQ(trace.points(), 3400u);
    // Line to line; the out lap takes the simulator's figure, shown on the first frame of the next.
    EXPECT_EQ(trace.lap_time, static_cast<float>(truth.lap_time));
    EXPECT_EQ(trace.lap_time, truth.recorded_lap_time);
    if (i == 0) continue;  // the out lap has no samples before 1500 m
    // The per-metre times follow the generator's own timing, across the holes too.
    float worst = 0.0f;
    for (size_t m = 0; m < trace.points(); ++m) {
      worst = std::max(worst, std::abs(trace.time[m] - truth.time_at_metre[m]));
    }
    EXPECT_LT(worst, 1e-3f);
  }
}

TEST(SyntheticLaps, LapsAreTimedLineToLineWhateverTheSimulatorShows) {
  // The simulator shows a lap's time 1.5 s after the line, as on the real files: on the closing
  // frame it still shows the lap before. Every lap with a frame before its line is timed from the
  // line crossings interpolated between frames, which here fall between ticks; only the out lap,
  // which has none, is timed from its own frames, short of its time by the part of a frame
  // interval after its last frame.
  SessionPlan plan = variation_plan();
  plan.lap_time_delay = 1.5;
  const SyntheticLaps session = test::generate_laps(plan);
  const std::vector<LapTrace> traces = record(session.frames);
  ASSERT_EQ(traces.size(), session.laps.size());
  for (size_t i = 0; i < traces.size(); ++i) {
    const test::LapTruth& truth = session.laps[i];
    SCOPED_TRACE(testing::Message() << "lap " << truth.lap);
    EXPECT_EQ(traces[i].lap_time, truth.recorded_lap_time);
    const double frames_only = truth.last_frame_time - truth.first_frame_time;
    if (i == 0) {
      EXPECT_EQ(traces[i].lap_time, static_cast<float>(frames_only));
      EXPECT_GT(traces[i].lap_time, truth.lap_time - 1.0 / 60.0);
      continue;
    }
    EXPECT_NEAR(traces[i].lap_time, truth.lap_time, 1e-4);
    // The frames alone would have been off by up to two frame intervals.
    EXPECT_GT(truth.lap_time - frames_only, 1e-3);
    // The metre times agree with the lap time: the last whole metre's time, plus the run from
    // there to the line at that metre's speed, is within a frame interval of it.
    const LapTrace& t = traces[i];
    const double to_line = (plan.track.length - static_cast<double>(t.points() - 1)) / t.speed.back();
    EXPECT_NEAR(t.time.back() + to_line, t.lap_time, 1.0 / 60.0);
  }
}

// The generator's own elapsed time over a window on one lap.
double true_span(const test::LapTruth& lap, const CornerWindow& w) { return lap.span(w.start, w.end); }

TEST(SyntheticLaps, ReferenceTargetsAndOptimalTimeFollowThePlantedLaps) {
  const SyntheticLaps session = test::generate_laps(variation_plan());
  const std::vector<LapTrace> traces = record(session.frames);
  ASSERT_EQ(traces.size(), 8u);
  // The plan is what the test needs: lap 2 the fastest valid lap, lap 3 slower overall, and the
  // invalid laps 4, 5 and 7 faster than lap 2.
  for (size_t lap : {1u, 3u, 6u}) ASSERT_GT(session.laps[lap].lap_time, session.laps[2].lap_time) << lap;
  for (size_t lap : {4u, 5u, 7u}) ASSERT_LT(session.laps[lap].lap_time, session.laps[2].lap_time) << lap;

  const std::optional<CornerReference> best = build_corner_reference(traces, false);
  const std::optional<CornerReference> optimal = build_corner_reference(traces, true);
  ASSERT_TRUE(best && optimal);
  EXPECT_EQ(best->reference_lap_time, traces[2].lap_time);
  EXPECT_EQ(best->corners, detect_corners(traces[2]));
  EXPECT_EQ(optimal->corners, best->corners);

  // The reference lap's corners: the three braking corners as lap 2 drove them and the lift.
  const std::vector<CornerWindow>& corners = best->corners;
  ASSERT_EQ(corners.size(), 4u);
  const test::LapTruth& ref = session.laps[2];
  EXPECT_EQ(corners[0].analysis.brake_start, 407u);
  EXPECT_EQ(corners[0].analysis.brake_start, ref.braking[kCorner1].brake_start);
  EXPECT_EQ(corners[1].analysis.brake_start, ref.braking[kCorner2].brake_start);
  EXPECT_EQ(corners[2].analysis.brake_start, std::nullopt);
  EXPECT_EQ(corners[3].analysis.brake_start, ref.braking[kCorner4].brake_start);
  const double apexes[] = {ref.braking[kCorner1].apex, ref.braking[kCorner2].apex, ref.lifts[0].apex,
                           ref.braking[kCorner4].apex};
  for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(static_cast<double>(corners[c].analysis.apex), apexes[c], 1.0) << c;
  EXPECT_EQ(corners[3].analysis.min_speed, 19.0f);

  // Best-lap mode: the reference lap's own measurements. Optimal mode: the fastest valid pass,
  // which is lap 3's in corner 2 and the reference lap's in the corners it drove best.
  for (size_t c = 0; c < 4; ++c) EXPECT_EQ(best->targets[c], corners[c].analysis) << c;
  EXPECT_EQ(optimal->targets[0], corners[0].analysis);
  EXPECT_EQ(optimal->targets[1], analyze_corner(traces[3], corners[1].start, corners[1].end));
  EXPECT_EQ(optimal->targets[1].min_speed, 28.0f);
  EXPECT_EQ(optimal->targets[3], corners[3].analysis);
  // The lift is driven alike on every lap: whichever pass wins, it is as fast as the reference's.
  EXPECT_NEAR(optimal->targets[2].span, corners[2].analysis.span, 1e-3f);

  // The optimal time from the generator's timing: the reference lap time minus, per corner, what
  // the fastest valid lap gained on the reference in that window.
  const size_t valid_laps[] = {1, 2, 3, 6};
  double gains = 0.0;
  double corner2_gain = 0.0;
  for (size_t c = 0; c < corners.size(); ++c) {
    double fastest = true_span(ref, corners[c]);
    for (size_t lap : valid_laps) fastest = std::min(fastest, true_span(session.laps[lap], corners[c]));
    gains += true_span(ref, corners[c]) - fastest;
    if (c == 1) corner2_gain = true_span(ref, corners[c]) - fastest;
  }
  EXPECT_GT(corner2_gain, 0.1);
  EXPECT_NEAR(best->optimal_lap_time, ref.lap_time - gains, 2e-3);
  EXPECT_EQ(optimal->optimal_lap_time, best->optimal_lap_time);
  EXPECT_EQ(optimal->reference_lap_time, best->reference_lap_time);
}

TEST(SyntheticLaps, ComparisonDeltasHaveThePlantedSignsAndSizes) {
  const SyntheticLaps session = test::generate_laps(variation_plan());
  const std::vector<LapTrace> traces = record(session.frames);
  ASSERT_EQ(traces.size(), 8u);
  const std::optional<CornerReference> best = build_corner_reference(traces, false);
  const std::optional<CornerReference> optimal = build_corner_reference(traces, true);
  ASSERT_TRUE(best && optimal);
  ASSERT_EQ(best->corners.size(), 4u);

  struct Case {
    size_t lap;
    bool optimal;
    uint16_t corner;
    std::optional<int32_t> braking_m;
    std::optional<int32_t> throttle_m;
    float apex_kmh;
    CornerAdviceKind advice;
  };
  using enum CornerAdviceKind;
  const Case cases[] = {
      // Lap 1 braked 7 m earlier into corner 1 and was 1 m/s slower through corner 4.
      {1, false, 1, -7, 0, 0.0f, BrakeEarlier},
      {1, false, 2, 0, 0, 0.0f, None},
      {1, false, 3, std::nullopt, 0, 0.0f, None},
      {1, false, 4, 0, 0, -3.6f, ApexSlower},
      // Lap 3: 2 m/s slower in corners 1 and 4 than its plan, 2 m/s faster in corner 2.
      {3, false, 1, -7, 0, -7.2f, BrakeEarlier},
      {3, false, 2, 0, 0, 7.2f, CornerFaster},
      {3, false, 4, 0, 0, -10.8f, ApexSlower},
      // Lap 6: throttle 8 m later out of corner 2.
      {6, false, 2, 0, 8, 0.0f, ThrottleLater},
      {6, false, 4, 0, 0, -7.2f, ApexSlower},
      // The reference lap against the optimal targets: lap 3's corner 2 was 2 m/s faster.
      {2, true, 1, 0, 0, 0.0f, None},
      {2, true, 2, 0, 0, -7.2f, ApexSlower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lap " << c.lap << (c.optimal ? " optimal" : " best") << " T" << c.corner);
    const CornerReference& reference = c.optimal ? *optimal : *best;
    const std::vector<CornerDelta> deltas = compare_corners(reference, traces[c.lap]);
    ASSERT_EQ(deltas.size(), 4u);
    const CornerDelta& d = deltas[c.corner - 1];
    const CornerWindow& w = reference.corners[c.corner - 1];
    EXPECT_EQ(d.number, c.corner);
    EXPECT_EQ(d.braking_m, c.braking_m);
    EXPECT_EQ(d.release_m, c.braking_m);  // brake start and release move together
    EXPECT_EQ(d.throttle_m, c.throttle_m);
    EXPECT_FLOAT_EQ(d.apex_kmh, c.apex_kmh);
    EXPECT_EQ(d.advice.kind, c.advice);
    // The time against the generator's timing: selected lap minus the lap that set the target.
    const size_t target_lap = c.optimal && c.corner == 2 ? 3 : 2;
    const double expected_time = true_span(session.laps[c.lap], w) - true_span(session.laps[target_lap], w);
    EXPECT_NEAR(d.time_s, expected_time, 2e-3);
    if (c.apex_kmh != 0.0f || c.braking_m.value_or(0) != 0) {
      // A slower apex or an earlier brake loses time; a faster apex gains it.
      EXPECT_EQ(d.time_s > 0.0f, c.apex_kmh < 0.0f || c.braking_m.value_or(0) < 0);
      EXPECT_GT(std::abs(d.time_s), 0.05f);
    }
  }
}

// A digest of everything the generator puts in a frame.
uint64_t digest(const std::vector<sim::SimFrame>& frames) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  for (const sim::SimFrame& f : frames) {
    const sim::PlayerTelemetry& p = *f.player;
    const float last = p.lap_last_time.value_or(-1.0f);
    mix(&f.session_time, sizeof f.session_time);
    mix(&p.lap, sizeof p.lap);
    mix(&p.lap_dist, sizeof p.lap_dist);
    mix(&p.speed, sizeof p.speed);
    mix(&p.brake, sizeof p.brake);
    mix(&p.throttle, sizeof p.throttle);
    mix(&p.gear, sizeof p.gear);
    mix(&p.my_incidents, sizeof p.my_incidents);
    mix(&p.on_pit_road, sizeof p.on_pit_road);
    mix(&last, sizeof last);
  }
  return h;
}

TEST(SyntheticLaps, SeedDecidesTheNoiseAndNothingElse) {
  const SyntheticLaps a = test::generate_laps(variation_plan(7));
  const SyntheticLaps b = test::generate_laps(variation_plan(7));
  const SyntheticLaps c = test::generate_laps(variation_plan(8));
  ASSERT_EQ(a.frames.size(), c.frames.size());
  EXPECT_TRUE(a.frames == b.frames);

  // Another seed: other speeds and throttles on the straights, the same everything else.
  size_t noisy_speeds = 0;
  size_t noisy_throttles = 0;
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const sim::PlayerTelemetry& p = *a.frames[i].player;
    const sim::PlayerTelemetry& q = *c.frames[i].player;
    noisy_speeds += p.speed != q.speed;
    noisy_throttles += p.throttle != q.throttle;
    ASSERT_EQ(a.frames[i].session_time, c.frames[i].session_time) << i;
    ASSERT_EQ(p.lap_dist, q.lap_dist) << i;
    ASSERT_EQ(p.brake, q.brake) << i;
  }
  EXPECT_GT(noisy_speeds, a.frames.size() / 4);
  EXPECT_GT(noisy_throttles, a.frames.size() / 4);
  const std::vector<LapTrace> ta = record(a.frames);
  const std::vector<LapTrace> tc = record(c.frames);
  ASSERT_EQ(ta.size(), tc.size());
  for (size_t i = 1; i < ta.size(); ++i) {  // the out lap's lead-in is taken at its first, noisy, speed
    EXPECT_EQ(ta[i].lap_time, tc[i].lap_time) << i;
    EXPECT_EQ(ta[i].time, tc[i].time) << i;
    EXPECT_EQ(detect_corners(ta[i]), detect_corners(tc[i])) << i;
  }

  // The same frames on every build (Linux, sanitizers, Windows): the digest is pinned. A change
  // to the generator changes it; a change of standard library or compiler must not.
  EXPECT_EQ(digest(a.frames), 5015775061990907696ull);
}

}  // namespace
}  // namespace revaz::analysis
