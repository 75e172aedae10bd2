#include "analysis/sectors/sector_crossings.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace revaz::analysis {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kMinLap = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxLap = std::numeric_limits<int32_t>::max();

double above(double x) { return std::nextafter(x, kInf); }

// Every start is exact in f32, so the lines sit where the fractions below say.
const std::vector<float> kThree = {0.0f, 0.25f, 0.5f};
const std::vector<float> kFour = {0.0f, 0.25f, 0.5f, 0.75f};

// 100 m is the shortest track a caller passes; at one second per step it allows any step up to
// the quarter-lap bound, so scenarios can move 0.125 of a lap per second and keep every
// interpolated moment exact.
const std::optional<float> kShort = 100.0f;

CrossingSample at(double time, double fraction, int32_t lap = 0, bool pit = false) {
  return {time, fraction, lap, pit};
}

// One crossing per "k=K t=T; " (or "k=K -; " without a time), with round-trip precision so that
// comparing two descriptions compares the doubles exactly.
std::string describe(const std::vector<SectorCrossing>& crossings) {
  std::ostringstream out;
  out << std::setprecision(17);
  for (const SectorCrossing& c : crossings) {
    out << "k=" << c.sector << ' ';
    if (c.sector_time) {
      out << "t=" << *c.sector_time;
    } else {
      out << '-';
    }
    out << "; ";
  }
  return out.str();
}

std::string describe(const CrossingSample& s) {
  std::ostringstream out;
  out << std::setprecision(17) << s.session_time << ' ' << s.fraction << ' ' << s.lap << ' ' << s.on_pit_road;
  return out.str();
}

// A car whose last sample is `previous` and that crossed line `sector` at `time` cleanly.
CrossingState primed(const CrossingSample& previous, uint64_t sector, double time, bool clean = true) {
  CrossingState s;
  s.previous = previous;
  s.last_crossing = LastCrossing{sector, time};
  s.clean = clean;
  return s;
}

TEST(SectorCrossingFirstSample, YieldsNothingEvenOnALine) {
  CrossingState state;
  const CrossingOutcome first = detect_sector_crossings(state, at(10.0, 0.25), kThree, std::nullopt);
  EXPECT_TRUE(first.crossings.empty());
  EXPECT_FALSE(first.reset);
  ASSERT_TRUE(state.previous.has_value());
  EXPECT_EQ(describe(*state.previous), describe(at(10.0, 0.25)));
  EXPECT_FALSE(state.last_crossing.has_value());
  EXPECT_FALSE(state.clean);

  // Only the second sample can cross; with no earlier crossing it has no time. The line the
  // first sample sat on is not crossed.
  const CrossingOutcome second = detect_sector_crossings(state, at(11.0, 0.5), kThree, kShort);
  EXPECT_FALSE(second.reset);
  EXPECT_EQ(describe(second.crossings), "k=2 -; ");
}

// Steps that move nowhere: nothing happens, and the car keeps its last crossing and clean flag.
// Table rows show as their names in test listings (their bytes would hold addresses).
template <class Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

struct StillCase {
  const char* name;
  CrossingSample from;
  CrossingSample to;
};

class SectorCrossingStill : public ::testing::TestWithParam<StillCase> {};

TEST_P(SectorCrossingStill, YieldsNothingAndKeepsTheState) {
  const StillCase& c = GetParam();
  CrossingState state = primed(c.from, 1, 7.0);
  const CrossingOutcome out = detect_sector_crossings(state, c.to, kThree, std::nullopt);
  EXPECT_TRUE(out.crossings.empty());
  EXPECT_FALSE(out.reset);
  ASSERT_TRUE(state.last_crossing.has_value());
  EXPECT_EQ(state.last_crossing->sector, 1u);
  EXPECT_EQ(state.last_crossing->time, 7.0);
  EXPECT_TRUE(state.clean);
  ASSERT_TRUE(state.previous.has_value());
  EXPECT_EQ(describe(*state.previous), describe(c.to));
}

INSTANTIATE_TEST_SUITE_P(
    SectorCrossing, SectorCrossingStill,
    ::testing::Values(StillCase{"identical_sample", at(10.0, 0.3, 2), at(10.0, 0.3, 2)},
                      StillCase{"standing_still", at(10.0, 0.3, 2), at(10.5, 0.3, 2)},
                      StillCase{"standing_on_a_line", at(10.0, 0.25, 2), at(10.5, 0.25, 2)}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps that cannot be a car driving forward. Each would cross a line if it were accepted where
// it can, so a rejection that still reports crossings shows.
struct RejectCase {
  const char* name;
  CrossingSample from;
  CrossingSample to;
  std::optional<float> length;
};

class SectorCrossingReject : public ::testing::TestWithParam<RejectCase> {};

TEST_P(SectorCrossingReject, ResetsTheCar) {
  const RejectCase& c = GetParam();
  CrossingState state = primed(c.from, 1, 0.0);
  const CrossingOutcome out = detect_sector_crossings(state, c.to, kThree, c.length);
  EXPECT_TRUE(out.reset);
  EXPECT_EQ(describe(out.crossings), "");
  EXPECT_FALSE(state.last_crossing.has_value());
  EXPECT_FALSE(state.clean);
  ASSERT_TRUE(state.previous.has_value());
  EXPECT_EQ(describe(*state.previous), describe(c.to));
}

INSTANTIATE_TEST_SUITE_P(
    SectorCrossing, SectorCrossingReject,
    ::testing::Values(
        RejectCase{"step_of_1_5_s", at(10.0, 0.49), at(11.5, 0.51), std::nullopt},
        RejectCase{"step_just_over_1_s", at(10.0, 0.49), at(above(11.0), 0.51), std::nullopt},
        RejectCase{"no_time_passed", at(10.0, 0.49), at(10.0, 0.51), std::nullopt},
        RejectCase{"time_went_back", at(10.0, 0.49), at(9.9, 0.51), std::nullopt},
        RejectCase{"backwards_0_70_to_0_10", at(10.0, 0.70), at(10.1, 0.10), std::nullopt},
        RejectCase{"backwards_by_a_hair", at(10.0, 0.5), at(10.1, std::nextafter(0.5, 0.0)), std::nullopt},
        RejectCase{"lap_up_by_2", at(10.0, 0.49, 3), at(10.1, 0.51, 5), std::nullopt},
        RejectCase{"lap_down_by_2", at(10.0, 0.49, 3), at(10.1, 0.51, 1), std::nullopt},
        // A 32-bit difference would wrap to -1 and pass.
        RejectCase{"lap_min_to_max", at(10.0, 0.49, kMinLap), at(10.1, 0.51, kMaxLap), std::nullopt},
        RejectCase{"lap_max_to_min", at(10.0, 0.49, kMaxLap), at(10.1, 0.51, kMinLap), std::nullopt},
        RejectCase{"over_a_quarter_lap", at(10.0, 0.125), at(11.0, above(0.375)), kShort},
        // 616 m · 0.125 = 77 m = 150 m/s · 0.5 s + 2 m exactly; the next fraction up is too fast.
        RejectCase{"over_150_m_per_s_plus_2_m", at(10.0, 0.4375), at(10.5, above(0.5625)), 616.0f},
        // NaN compares false with everything, so each bound has to reject it explicitly.
        RejectCase{"nan_session_time_in_new_sample", at(10.0, 0.49), at(kNaN, 0.51), std::nullopt},
        RejectCase{"nan_session_time_in_previous_sample", at(kNaN, 0.49), at(10.1, 0.51), std::nullopt},
        RejectCase{"nan_fraction_in_new_sample", at(10.0, 0.49), at(10.1, kNaN), std::nullopt},
        RejectCase{"nan_fraction_in_previous_sample", at(10.0, kNaN), at(10.1, 0.51), std::nullopt},
        RejectCase{"nan_fraction_in_previous_sample_with_length", at(10.0, kNaN), at(10.1, 0.51), 5000.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps at or inside every bound. The car last crossed line `last` at time 0 cleanly.
struct AcceptCase {
  const char* name;
  uint64_t last;
  CrossingSample from;
  CrossingSample to;
  std::optional<float> length;
  const char* crossings;
};

class SectorCrossingAccept : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(SectorCrossingAccept, CrossesWithoutReset) {
  const AcceptCase& c = GetParam();
  CrossingState state = primed(c.from, c.last, 0.0);
  const CrossingOutcome out = detect_sector_crossings(state, c.to, kThree, c.length);
  EXPECT_FALSE(out.reset);
  EXPECT_EQ(describe(out.crossings), c.crossings);
}

INSTANTIATE_TEST_SUITE_P(
    SectorCrossing, SectorCrossingAccept,
    ::testing::Values(
        AcceptCase{"lap_up_by_1_without_wrap", 1, at(10.0, 0.484375, 3), at(10.5, 0.515625, 4), std::nullopt,
                   "k=2 t=10.25; "},
        AcceptCase{"lap_down_by_1", 1, at(10.0, 0.484375, 3), at(10.5, 0.515625, 2), std::nullopt,
                   "k=2 t=10.25; "},
        AcceptCase{"wrap_without_lap_change", 2, at(10.0, 0.984375, 3), at(10.5, 0.015625, 3), std::nullopt,
                   "k=0 t=10.25; "},
        AcceptCase{"step_of_exactly_1_s", 1, at(10.0, 0.484375), at(11.0, 0.515625), std::nullopt,
                   "k=2 t=10.5; "},
        AcceptCase{"exactly_a_quarter_lap", 1, at(10.0, 0.375), at(11.0, 0.625), kShort, "k=2 t=10.5; "},
        AcceptCase{"exactly_150_m_per_s_plus_2_m", 1, at(10.0, 0.4375), at(10.5, 0.5625), 616.0f,
                   "k=2 t=10.25; "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SectorCrossingSpeed, WithALengthTheBoundIs150MetresPerSecondPlus2) {
  // 5000 m and 0.1 s: (150 · 0.1 + 2) / 5000 = 0.0034 of a lap. The last fraction accepted is
  // found in the same f64 arithmetic, so the test pins the inclusive bound exactly.
  const CrossingSample from = at(10.0, 0.498);
  const double t = 10.1;
  const double dt = t - from.session_time;
  const double slack = 150.0 * dt + 2.0;
  double last = from.fraction + slack / 5000.0;
  while (5000.0 * (last - from.fraction) > slack) last = std::nextafter(last, 0.0);
  while (5000.0 * (above(last) - from.fraction) <= slack) last = above(last);
  EXPECT_NEAR(last - from.fraction, 0.0034, 1e-12);

  CrossingState accepted = primed(from, 1, 0.0);
  const CrossingOutcome in = detect_sector_crossings(accepted, at(t, last), kThree, 5000.0f);
  EXPECT_FALSE(in.reset);
  ASSERT_EQ(in.crossings.size(), 1u);  // line 2 at 0.5
  EXPECT_EQ(in.crossings[0].sector, 2u);

  CrossingState rejected = primed(from, 1, 0.0);
  const CrossingOutcome out = detect_sector_crossings(rejected, at(t, above(last)), kThree, 5000.0f);
  EXPECT_TRUE(out.reset);
  EXPECT_TRUE(out.crossings.empty());
}

TEST(SectorCrossingSpeed, WithoutALengthTheBoundIsAFiftiethOfALapWhateverTheTime) {
  // From 0.0625 a step of 0.05 lands on a double and subtracts back to 0.05 exactly.
  const double from = 0.0625;
  const double reach = from + 0.05;
  ASSERT_EQ(reach - from, 0.05);
  for (const double dt : {0.001, 0.1, 1.0}) {
    SCOPED_TRACE(dt);
    CrossingState in = primed(at(10.0, from), 0, 0.0);
    EXPECT_FALSE(detect_sector_crossings(in, at(10.0 + dt, reach), kThree, std::nullopt).reset);
    CrossingState out = primed(at(10.0, from), 0, 0.0);
    EXPECT_TRUE(detect_sector_crossings(out, at(10.0 + dt, above(reach)), kThree, std::nullopt).reset);
  }
}

TEST(SectorCrossingWrap, CrossesTheStartFinishLineAtTheInterpolatedMoment) {
  // 0.98 → 0.01 in 0.1 s wraps with dp = 0.03: the line is reached two thirds into the step.
  const CrossingSample from = at(10.0, 0.98);
  const CrossingSample to = at(10.1, 0.01);
  const double dt = to.session_time - from.session_time;
  const double dp = (to.fraction + 1.0) - from.fraction;
  const double moment = from.session_time + (1.0 - from.fraction) * dt / dp;
  EXPECT_NEAR(moment, 10.0 + 0.2 / 3.0, 1e-9);

  CrossingState state = primed(from, 2, 5.0);
  const CrossingOutcome out = detect_sector_crossings(state, to, kThree, std::nullopt);
  EXPECT_FALSE(out.reset);
  ASSERT_EQ(out.crossings.size(), 1u);
  EXPECT_EQ(out.crossings[0].sector, 0u);
  ASSERT_TRUE(out.crossings[0].sector_time.has_value());
  EXPECT_EQ(*out.crossings[0].sector_time, moment - 5.0);
  ASSERT_TRUE(state.last_crossing.has_value());
  EXPECT_EQ(state.last_crossing->sector, 0u);
  EXPECT_EQ(state.last_crossing->time, moment);
}

TEST(SectorCrossingWrap, TheSameStepIsTooFastOnALongerTrack) {
  // 0.03 of a lap in 0.1 s is more than 17 m beyond about 567 m.
  struct Case {
    std::optional<float> length;
    bool reset;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{500.0f, false}, Case{566.0f, false},
                        Case{567.0f, true}, Case{600.0f, true}}) {
    SCOPED_TRACE(c.length ? *c.length : 0.0f);
    CrossingState state = primed(at(10.0, 0.98), 2, 5.0);
    const CrossingOutcome out = detect_sector_crossings(state, at(10.1, 0.01), kThree, c.length);
    EXPECT_EQ(out.reset, c.reset);
    EXPECT_EQ(out.crossings.size(), c.reset ? 0u : 1u);
    EXPECT_EQ(state.last_crossing.has_value(), !c.reset);
  }
}

// One step from a primed car: which lines it crosses, in which order, and with which times.
struct StepCase {
  const char* name;
  std::vector<float> starts;
  uint64_t last;
  double last_time;
  bool clean;
  CrossingSample from;
  CrossingSample to;
  const char* crossings;
};

class SectorCrossingStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(SectorCrossingStep, CrossesTheLinesInOrder) {
  const StepCase& c = GetParam();
  CrossingState state = primed(c.from, c.last, c.last_time, c.clean);
  const CrossingOutcome out = detect_sector_crossings(state, c.to, c.starts, kShort);
  EXPECT_FALSE(out.reset);
  EXPECT_EQ(describe(out.crossings), c.crossings);
}

INSTANTIATE_TEST_SUITE_P(
    SectorCrossing, SectorCrossingStep,
    ::testing::Values(
        // Lines at 0.25 (20.5 s) and 0.28125 (20.75 s): the second sector time runs from the first's
        // interpolated moment.
        StepCase{"two_lines_in_one_step", {0.0f, 0.25f, 0.28125f}, 0, 18.5, true, at(20.0, 0.1875),
                 at(21.0, 0.3125), "k=1 t=2; k=2 t=0.25; "},
        StepCase{"wrap_over_last_line_then_start_finish", {0.0f, 0.5f, 0.96875f}, 1, 28.0, true,
                 at(30.0, 0.9375), at(31.0, 0.0625), "k=2 t=2.25; k=0 t=0.25; "},
        StepCase{"wrap_over_start_finish_then_first_line", {0.0f, 0.03125f, 0.5f}, 2, 28.0, true,
                 at(30.0, 0.9375), at(31.0, 0.0625), "k=0 t=2.5; k=1 t=0.25; "},
        StepCase{"single_sector_is_the_lap", {0.0f}, 0, 10.5, true, at(99.0, 0.9375), at(100.0, 0.0625),
                 "k=0 t=89; "},
        StepCase{"landing_on_a_line", kThree, 0, 18.0, true, at(20.0, 0.1875), at(21.0, 0.25), "k=1 t=3; "},
        StepCase{"line_skipped_since_last_crossing", kThree, 0, 15.0, true, at(20.0, 0.4375), at(21.0, 0.5625),
                 "k=2 -; "},
        StepCase{"not_clean", kThree, 1, 15.0, false, at(20.0, 0.4375), at(21.0, 0.5625), "k=2 -; "},
        StepCase{"no_time_since_last_crossing", kThree, 1, 20.5, true, at(20.0, 0.4375), at(21.0, 0.5625),
                 "k=2 -; "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SectorCrossingLanding, ALineLandedOnIsNotCrossedAgain) {
  CrossingState state;
  std::string seen;
  for (const CrossingSample& s : {at(10.0, 0.125), at(11.0, 0.25), at(12.0, 0.375), at(13.0, 0.5),
                                  at(14.0, 0.625)}) {
    seen += describe(detect_sector_crossings(state, s, kThree, kShort).crossings) + "| ";
  }
  // Line 1 at 11 s (the landing sample's own time), line 2 at 13 s: a 2 s sector.
  EXPECT_EQ(seen, "| k=1 -; | | k=2 t=2; | | ");
}

// A car driving 0.125 of a lap per second from `fraction` at `time`, the lap counting up at the
// start/finish line; the crossings of every step after the first sample.
struct Drive {
  std::vector<float> starts;
  CrossingState state;
  std::string crossings;

  bool step(const CrossingSample& s) {
    const CrossingOutcome out = detect_sector_crossings(state, s, starts, kShort);
    crossings += describe(out.crossings);
    return out.reset;
  }

  void run(double time, double fraction, int32_t lap, int steps, const std::set<int>& pit = {}) {
    for (int i = 0; i < steps; ++i) {
      EXPECT_FALSE(step(at(time, fraction, lap, pit.count(i) != 0))) << "step " << i;
      time += 1.0;
      fraction += 0.125;
      if (fraction >= 1.0) {
        fraction -= 1.0;
        ++lap;
      }
    }
  }
};

struct ResetCase {
  const char* name;
  CrossingSample disturbance;
  double time;  // where the car goes on from
  double fraction;
  int32_t lap;
  const char* crossings;  // after the disturbance
};

class SectorCrossingReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(SectorCrossingReset, TheFirstLineAfterHasNoTimeAndTheNextHasOne) {
  const ResetCase& c = GetParam();
  Drive car{kFour, {}, {}};
  // 0.0625 → 0.5625: lines 1 and 2, the second one timed.
  car.run(0.0, 0.0625, 0, 5);
  EXPECT_EQ(car.crossings, "k=1 -; k=2 t=2; ");

  car.crossings.clear();
  EXPECT_TRUE(car.step(c.disturbance));
  EXPECT_FALSE(car.state.last_crossing.has_value());
  EXPECT_FALSE(car.state.clean);
  // A NaN session time also rejects the step after it (its reset is not asserted here); the car
  // recovers on the one after that.
  for (int i = 0; i < 6; ++i) {
    const double f = std::fmod(c.fraction + 0.125 * i, 1.0);
    const int32_t lap = c.lap + static_cast<int32_t>((c.fraction + 0.125 * i) >= 1.0);
    car.step(at(c.time + i, f, lap));
  }
  EXPECT_EQ(car.crossings, c.crossings);
}

INSTANTIATE_TEST_SUITE_P(
    SectorCrossing, SectorCrossingReset,
    ::testing::Values(
        // The car's last sample is (4 s, 0.5625, lap 0).
        ResetCase{"step_of_1_5_s", at(5.5, 0.6875), 6.5, 0.8125, 0, "k=3 -; k=0 t=2; k=1 t=2; "},
        ResetCase{"backwards", at(5.0, 0.1875), 6.0, 0.3125, 0, "k=1 -; k=2 t=2; k=3 t=2; "},
        ResetCase{"lap_jump_of_2", at(5.0, 0.6875, 2), 6.0, 0.8125, 2, "k=3 -; k=0 t=2; k=1 t=2; "},
        ResetCase{"nan_session_time", at(kNaN, 0.6875), 6.0, 0.8125, 0, "k=0 -; k=1 t=2; "}),
    [](const auto& info) { return std::string(info.param.name); });

// A pit-road flag on one sample of a lap and a half over three sectors (0.8125 → 0.3125 two laps
// on). Without it the car crosses line 0 at 1.5 s, then lines 1, 2 and 0 at 3.5, 5.5 and 9.5 s,
// 11.5, 13.5 and 17.5 s, and line 1 at 19.5 s: sectors of 2, 2 and 4 s. A flagged sample voids
// every sector whose span, from the sample just before its start line to the one just after its
// end line, includes it.
struct PitCase {
  const char* name;
  std::set<int> pit;  // sample indices
  const char* crossings;
};

class SectorCrossingPit : public ::testing::TestWithParam<PitCase> {};

TEST_P(SectorCrossingPit, VoidsTheSectorsAroundTheFlag) {
  const PitCase& c = GetParam();
  Drive car{kThree, {}, {}};
  car.run(0.0, 0.8125, 0, 21, c.pit);
  EXPECT_EQ(car.crossings, c.crossings);
}

INSTANTIATE_TEST_SUITE_P(
    SectorCrossing, SectorCrossingPit,
    ::testing::Values(
        PitCase{"none", {}, "k=0 -; k=1 t=2; k=2 t=2; k=0 t=4; k=1 t=2; k=2 t=2; k=0 t=4; k=1 t=2; "},
        // Sample 12 is the first after line 1 (11.5 s), sample 11 the last before it.
        PitCase{"just_after_line_1", {12}, "k=0 -; k=1 t=2; k=2 t=2; k=0 t=4; k=1 -; k=2 -; k=0 t=4; k=1 t=2; "},
        PitCase{"just_before_line_1", {11}, "k=0 -; k=1 t=2; k=2 t=2; k=0 t=4; k=1 -; k=2 -; k=0 t=4; k=1 t=2; "},
        PitCase{"just_after_line_2", {14}, "k=0 -; k=1 t=2; k=2 t=2; k=0 t=4; k=1 t=2; k=2 -; k=0 -; k=1 t=2; "},
        PitCase{"inside_sector_2", {15}, "k=0 -; k=1 t=2; k=2 t=2; k=0 t=4; k=1 t=2; k=2 t=2; k=0 -; k=1 t=2; "},
        PitCase{"just_after_start_finish", {18},
                "k=0 -; k=1 t=2; k=2 t=2; k=0 t=4; k=1 t=2; k=2 t=2; k=0 -; k=1 -; "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SectorCrossingOutput, TheReusedOutcomeHoldsOnlyThisCallsCrossings) {
  CrossingState state;
  CrossingOutcome out;
  out.crossings = {SectorCrossing{7, 1.0}};
  out.reset = true;

  detect_sector_crossings(state, at(10.0, 0.1875), kThree, kShort, out);
  EXPECT_EQ(describe(out.crossings), "");
  EXPECT_FALSE(out.reset);

  detect_sector_crossings(state, at(11.0, 0.3125), kThree, kShort, out);
  EXPECT_EQ(describe(out.crossings), "k=1 -; ");

  detect_sector_crossings(state, at(12.0, 0.0), kThree, kShort, out);
  EXPECT_EQ(describe(out.crossings), "");
  EXPECT_TRUE(out.reset);

  detect_sector_crossings(state, at(13.0, 0.0625), kThree, kShort, out);
  EXPECT_EQ(describe(out.crossings), "");
  EXPECT_FALSE(out.reset);
}

}  // namespace
}  // namespace revaz::analysis
