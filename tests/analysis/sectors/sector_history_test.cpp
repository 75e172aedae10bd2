#include "analysis/sectors/sector_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace revaz::analysis {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinityf = std::numeric_limits<float>::infinity();

// Elapsed times with a speed that changes along the lap, so that no two steps are equal and an
// interpolation at the wrong metre or the wrong fraction shows.
std::vector<float> rising_trace(size_t metres) {
  std::vector<float> times(metres);
  for (size_t m = 0; m < metres; ++m) {
    const double x = static_cast<double>(m);
    times[m] = static_cast<float>(0.02 * x + 0.004 * std::sin(x / 37.0) + 1e-6 * x * x);
  }
  return times;
}

// The interpolation at a fraction of the way from metre `at` to the next one, in f64 like the
// system does it: a float interpolation would be off by some 1e-5 s at these times.
double between(const std::vector<float>& times, size_t at, double fraction) {
  const double a = times[at];
  const double b = times[at + 1];
  return a + fraction * (b - a);
}

TEST(SectorHistory, TraceSectorTimeCutsTheWindowAndInterpolatesBothLines) {
  const std::vector<float> times = rising_trace(5000);
  const auto trace = trace_sector_time(times, 1234.4, 2469.6, 24.5);
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->first_metre, 1234u);
  const std::vector<float> window(times.begin() + 1234, times.begin() + 2471);  // metres 1234 to 2470
  EXPECT_EQ(trace->time, window);
  const double start = between(times, 1234, 0.4);
  const double end = between(times, 2469, 0.6);
  EXPECT_NEAR(trace->start_time, start, 1e-9);
  EXPECT_NEAR(trace->duration, end - start, 1e-9);
  EXPECT_EQ(trace->reference_time, 24.5);
}

TEST(SectorHistory, TraceSectorTimeEndingPastTheTraceStopsAtItsLastMetre) {
  const std::vector<float> times = rising_trace(100);
  const auto trace = trace_sector_time(times, 10.5, 150.0, 1.0);
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->first_metre, 10u);
  EXPECT_EQ(trace->time.size(), 90u);  // metres 10 to 99
  EXPECT_EQ(trace->time.back(), times[99]);
  const double start = between(times, 10, 0.5);
  EXPECT_NEAR(trace->start_time, start, 1e-12);
  // The end line lies past the data: the time there is the last metre's, not an extrapolation.
  EXPECT_NEAR(trace->start_time + trace->duration, static_cast<double>(times[99]), 1e-12);

  // An infinite end is the same window.
  const auto infinite = trace_sector_time(times, 10.5, std::numeric_limits<double>::infinity(), 1.0);
  EXPECT_EQ(infinite, trace);
}

TEST(SectorHistory, TraceSectorTimeStartBelowTheTraceSaturatesToItsFirstMetre) {
  const std::vector<float> times = rising_trace(100);
  for (double start : {-5.0, -std::numeric_limits<double>::infinity()}) {
    const auto trace = trace_sector_time(times, start, 20.0, 1.0);
    ASSERT_TRUE(trace) << start;
    EXPECT_EQ(trace->first_metre, 0u) << start;
    EXPECT_EQ(trace->time.size(), 21u) << start;
    EXPECT_EQ(trace->start_time, static_cast<double>(times[0])) << start;
    EXPECT_NEAR(trace->duration, static_cast<double>(times[20]) - times[0], 1e-12) << start;
  }
}

TEST(SectorHistory, TraceSectorTimeGivesNothingWithoutAWindowOrAPositiveDuration) {
  const std::vector<float> rising = rising_trace(100);
  std::vector<float> nan_inside = rising;
  nan_inside[30] = kNaNf;
  std::vector<float> infinite_inside = rising;
  infinite_inside[40] = kInfinityf;
  const std::vector<float> flat(100, 12.5f);
  std::vector<float> falling = rising;
  for (float& t : falling) t = 10.0f - t;
  struct Case {
    std::string what;
    std::vector<float> times;
    double start, end;
  };
  const Case cases[] = {
      {"an empty trace", {}, 0.0, 10.0},
      {"a window of one point", rising, 10.0, 10.0},
      {"the start after the end", rising, 50.0, 20.0},
      {"a start past the trace", rising, 150.0, 200.0},
      {"all entries equal: a duration of 0", flat, 10.0, 50.0},
      {"falling times: a negative duration", falling, 10.0, 50.0},
      {"a not-a-number entry in the window", nan_inside, 10.0, 50.0},
      {"an infinite entry in the window", infinite_inside, 10.0, 50.0},
      {"a not-a-number end: the window ends at metre 0", rising, 10.0, kNaN},
      // The window would start at metre 0, but the time at a start that is not a number is not
      // a number either, and neither is the duration.
      {"a not-a-number start", rising, kNaN, 50.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trace_sector_time(c.times, c.start, c.end, 1.0), std::nullopt) << c.what;
  }
  // Only the window is checked: a bad entry outside it does not matter.
  EXPECT_TRUE(trace_sector_time(nan_inside, 40.0, 60.0, 1.0));
}

TEST(SectorHistory, FromBestLapCutsOneRowPerSectorWithTheLapsSectorTimes) {
  // 680 m and four quarters, as at Tsukuba; the last sector ends at the track's length, past the
  // last whole metre (679).
  const std::vector<float> starts = {0.0f, 0.25f, 0.5f, 0.75f};
  BestLap lap;
  lap.sectors = {5.25, 6.25, 4.75, 7.75};
  lap.timeS = rising_trace(680);
  const SectorHistory history = SectorHistory::from_best_lap(lap, starts, 680.0f);
  EXPECT_EQ(history.best_lap, lap);
  ASSERT_EQ(history.rows.size(), 4u);
  const uint64_t first[] = {0, 170, 340, 510};
  const size_t points[] = {171, 171, 171, 170};  // the last row stops at metre 679
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(history.rows[i]) << i;
    EXPECT_EQ(history.rows[i]->first_metre, first[i]) << i;
    EXPECT_EQ(history.rows[i]->time.size(), points[i]) << i;
    EXPECT_EQ(history.rows[i]->reference_time, lap.sectors[i]) << i;
  }
  // Each row ends where the next one starts.
  for (size_t i = 0; i + 1 < 4; ++i) {
    EXPECT_NEAR(history.rows[i]->start_time + history.rows[i]->duration, history.rows[i + 1]->start_time, 1e-9)
        << i;
  }
  EXPECT_NEAR(history.rows[3]->start_time + history.rows[3]->duration, static_cast<double>(lap.timeS[679]), 1e-9);

  // A sector whose metre times do not move has no row; the others keep theirs.
  BestLap stalled = lap;
  for (size_t m = 170; m < 340; ++m) stalled.timeS[m] = stalled.timeS[340];
  const SectorHistory partial = SectorHistory::from_best_lap(stalled, starts, 680.0f);
  ASSERT_EQ(partial.rows.size(), 4u);
  EXPECT_TRUE(partial.rows[0]);
  EXPECT_FALSE(partial.rows[1]);
  EXPECT_TRUE(partial.rows[2]);
  EXPECT_TRUE(partial.rows[3]);
}

TEST(SectorHistory, FromBestLapWidensTheStartsBeforeMultiplying) {
  // 0.3f is 0.30000001192...; times 600.5 m that is 180.1500072 m in f64, while an f32 product
  // would round to 180.1500092 m. Both start the window at metre 180; the start time, 4e-8 s
  // apart, shows which product was taken.
  const std::vector<float> starts = {0.0f, 0.3f};
  BestLap lap;
  lap.sectors = {4.0, 8.0};
  lap.timeS = rising_trace(600);
  const SectorHistory history = SectorHistory::from_best_lap(lap, starts, 600.5f);
  ASSERT_EQ(history.rows.size(), 2u);
  ASSERT_TRUE(history.rows[1]);
  EXPECT_EQ(history.rows[1]->first_metre, 180u);
  const double start = static_cast<double>(0.3f) * 600.5;
  EXPECT_NEAR(history.rows[1]->start_time, between(lap.timeS, 180, start - 180.0), 1e-12);
  // The last row ends at L = 600.5, past the last metre (599).
  EXPECT_NEAR(history.rows[1]->start_time + history.rows[1]->duration, static_cast<double>(lap.timeS[599]), 1e-12);
}

TEST(SectorHistory, LapSectorTimesNeedsEveryMark) {
  const SectorMark a{std::nullopt, 5.5, 1};
  const SectorMark b{-0.25, 6.25, 0};
  const SectorMark c{0.5, 7.0, 2};
  using Marks = std::vector<std::optional<SectorMark>>;
  EXPECT_EQ(lap_sector_times(Marks{a, b, c}), (std::vector<double>{5.5, 6.25, 7.0}));
  for (const Marks& marks : {Marks{std::nullopt, b, c}, Marks{a, std::nullopt, c}, Marks{a, b, std::nullopt}}) {
    EXPECT_EQ(lap_sector_times(marks), std::nullopt);
  }
}

// A trace 0.02 s per metre from 0.3 s at metre 0 over a 1000 m grid, lines at 0, 0.25 and 0.6:
// the lap's own sector times are 5, 7 and 8 s (20 s in all).
TEST(SectorHistory, TraceMatchesSectorTimesAtEveryLineWithinTheTolerance) {
  std::vector<float> times(1000);
  for (size_t m = 0; m < times.size(); ++m) times[m] = static_cast<float>(0.3 + 0.02 * static_cast<double>(m));
  const std::vector<float> starts = {0.0f, 0.25f, 0.6f};
  const std::vector<double> own = {5.0, 7.0, 8.0};
  struct Case {
    const char* name;
    std::vector<double> sectors;
    float lap_time;
    double metres_per_lap;
    bool matches;
  };
  const Case cases[] = {
      {"its own lap", own, 20.0f, 1000.0, true},
      {"off by 0.04 s at the first inner line", {5.04, 6.96, 8.0}, 20.0f, 1000.0, true},
      {"off by 0.06 s at the first inner line", {5.06, 6.94, 8.0}, 20.0f, 1000.0, false},
      {"off by 0.06 s at the second inner line", {5.0, 7.06, 7.94}, 20.0f, 1000.0, false},
      {"a lap time 0.06 s off", own, 20.06f, 1000.0, false},
      // The lap measures 1010 m on its own distances: its lines lie 2.5 and 6 m further on.
      {"lines where the lap's own length puts them", {5.05, 7.07, 7.88}, 20.0f, 1010.0, true},
      {"the same times against the announced length", {5.05, 7.07, 7.88}, 20.0f, 1000.0, false},
      // On a 1700 m lap the second inner line lies past the trace's last metre: it cannot be read
      // off the trace, and is left to the lap time.
      {"an inner line past the trace", {8.5, 3.0, 8.5}, 20.0f, 1700.0, true},
      {"fewer sector times than lines", {5.0, 15.0}, 20.0f, 1000.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trace_matches_sector_times(times, c.lap_time, c.sectors, starts, c.metres_per_lap, 0.05, 0.05),
              c.matches);
  }
  // Only the lap's end has the looser tolerance.
  EXPECT_TRUE(trace_matches_sector_times(times, 20.1f, own, starts, 1000.0, 0.05, 0.125));
  const std::vector<double> early = {5.1, 6.9, 8.0};
  EXPECT_FALSE(trace_matches_sector_times(times, 20.0f, early, starts, 1000.0, 0.05, 0.125));
}

}  // namespace
}  // namespace revaz::analysis
