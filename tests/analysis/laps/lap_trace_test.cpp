// Resampling a lap's samples at every whole metre. The inputs are chosen exact in single precision
// (distances, speeds and times whose quotients are powers of two), so most expected values are
// exact and a change in the interpolation or in the precision of a step shows as a wrong value.
#include "analysis/laps/lap_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace revaz::analysis {
namespace {

TraceSample sample(double t, float dist, float speed, int8_t gear = 3, float brake = 0.0f, float throttle = 1.0f) {
  return {t, dist, speed, brake, throttle, gear};
}

struct Point {
  uint32_t metre;
  float time;
  float speed;
  float brake;
  float throttle;
  int8_t gear;
};

void expect_points(const LapTrace& trace, const std::vector<Point>& points) {
  for (const Point& p : points) {
    SCOPED_TRACE("metre " + std::to_string(p.metre));
    ASSERT_LT(p.metre, trace.points());
    EXPECT_EQ(trace.time[p.metre], p.time);
    EXPECT_EQ(trace.speed[p.metre], p.speed);
    EXPECT_EQ(trace.brake[p.metre], p.brake);
    EXPECT_EQ(trace.throttle[p.metre], p.throttle);
    EXPECT_EQ(trace.gear[p.metre], p.gear);
  }
}

// The first sample at 10 m doing 20 m/s: the ten metres before it are taken at that speed (0.5 s),
// so the lap's clock starts half a second before the first sample.
TEST(LapTraceFromSamples, LeadInInterpolationAndTheMetresPastTheLastSample) {
  const std::vector<TraceSample> samples = {
      sample(100.0, 10.0f, 20.0f, 2, 0.0f, 1.0f),
      sample(101.0, 30.0f, 40.0f, 3, 1.0f, 0.0f),
  };
  const LapTrace trace = LapTrace::from_samples(samples, 7, std::nullopt, true, 40);
  EXPECT_EQ(trace.lap, 7);
  EXPECT_TRUE(trace.valid);
  EXPECT_EQ(trace.lap_time, 1.0f);
  ASSERT_EQ(trace.points(), 40u);
  expect_points(trace, {
                           // Before the first sample: its speed, pedals and gear, time from the lead-in.
                           {0, 0.0f, 20.0f, 0.0f, 1.0f, 2},
                           {5, 0.25f, 20.0f, 0.0f, 1.0f, 2},
                           {10, 0.5f, 20.0f, 0.0f, 1.0f, 2},
                           // Between the samples: linear in distance.
                           {15, 0.75f, 25.0f, 0.25f, 0.75f, 2},
                           {20, 1.0f, 30.0f, 0.5f, 0.5f, 3},  // weight 0.5 takes the next gear
                           {25, 1.25f, 35.0f, 0.75f, 0.25f, 3},
                           {30, 1.5f, 40.0f, 1.0f, 0.0f, 3},
                           // Past the last sample: its values, the clock stopped at t1 - t0 + lead-in.
                           {31, 1.5f, 40.0f, 1.0f, 0.0f, 3},
                           {39, 1.5f, 40.0f, 1.0f, 0.0f, 3},
                       });
}

TEST(LapTraceFromSamples, LeadInTimeBeforeTheFirstSample) {
  struct Case {
    const char* name;
    float first_dist;
    float first_speed;
    // Times at metres 0, first_dist / 2, first_dist and first_dist + 4 (half-way to the second
    // sample, which is 8 m and 1 s further on).
    float times[4];
  };
  const Case cases[] = {
      {"10 m at 20 m/s", 10.0f, 20.0f, {0.0f, 0.25f, 0.5f, 1.0f}},
      {"6 m at 4 m/s", 6.0f, 4.0f, {0.0f, 0.75f, 1.5f, 2.0f}},
      {"slower than 1 m/s: no lead-in", 10.0f, 0.5f, {0.0f, 0.0f, 0.0f, 0.5f}},
      {"exactly 1 m/s: no lead-in", 10.0f, 1.0f, {0.0f, 0.0f, 0.0f, 0.5f}},
      {"first sample on the line", 0.0f, 20.0f, {0.0f, 0.0f, 0.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TraceSample> samples = {
        sample(500.0, c.first_dist, c.first_speed),
        sample(501.0, c.first_dist + 8.0f, c.first_speed),
    };
    const LapTrace trace = LapTrace::from_samples(samples, 1, std::nullopt, false, 40);
    const auto d = static_cast<uint32_t>(c.first_dist);
    const uint32_t metres[4] = {0, d / 2, d, d + 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(trace.time[metres[i]], c.times[i]) << "metre " << metres[i];
    // A slow first sample gives every metre before it the time 0, never a huge or negative one.
    for (uint32_t m = 0; m < d; ++m) {
      EXPECT_GE(trace.time[m], 0.0f) << "metre " << m;
      EXPECT_LE(trace.time[m], c.times[2]) << "metre " << m;
    }
  }
}

// The car stood at 8 m for two seconds (two samples at the same distance). At exactly 8 m the
// point still belongs to the segment that reaches it (weight 1 towards the sample at 8 m that
// came first); from the next metre on, the segment after the stop is used.
TEST(LapTraceFromSamples, RepeatedDistancesAndTheExactSampleDistance) {
  const std::vector<TraceSample> samples = {
      sample(100.0, 0.0f, 10.0f, 1, 0.0f, 1.0f),
      sample(101.0, 8.0f, 18.0f, 2, 0.5f, 0.5f),
      sample(103.0, 8.0f, 26.0f, 3, 1.0f, 0.0f),
      sample(104.0, 16.0f, 34.0f, 4, 0.0f, 1.0f),
  };
  const LapTrace trace = LapTrace::from_samples(samples, 1, std::nullopt, false, 20);
  EXPECT_EQ(trace.lap_time, 4.0f);
  expect_points(trace, {
                           {0, 0.0f, 10.0f, 0.0f, 1.0f, 1},
                           {2, 0.25f, 12.0f, 0.125f, 0.875f, 1},
                           {4, 0.5f, 14.0f, 0.25f, 0.75f, 2},
                           {8, 1.0f, 18.0f, 0.5f, 0.5f, 2},
                           {10, 3.25f, 28.0f, 0.75f, 0.25f, 3},
                           {12, 3.5f, 30.0f, 0.5f, 0.5f, 4},
                           {16, 4.0f, 34.0f, 0.0f, 1.0f, 4},
                           {19, 4.0f, 34.0f, 0.0f, 1.0f, 4},
                       });
  // The clock never runs backwards over the stop.
  for (size_t m = 1; m < trace.points(); ++m) EXPECT_LE(trace.time[m - 1], trace.time[m]) << "metre " << m;
}

// Segments that do not move forward give no weight towards the next sample: the point keeps the
// values of the sample it is at.
TEST(LapTraceFromSamples, SegmentsThatDoNotAdvanceGiveNoWeight) {
  struct Case {
    const char* name;
    float second_dist;
  };
  const Case cases[] = {
      {"second sample behind the first", 6.0f},
      {"second sample at the same distance", 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TraceSample> samples = {
        sample(100.0, 10.0f, 20.0f, 2, 0.0f, 1.0f),
        sample(100.5, c.second_dist, 40.0f, 5, 1.0f, 0.0f),
        sample(101.0, 30.0f, 40.0f, 5, 1.0f, 0.0f),
    };
    const LapTrace trace = LapTrace::from_samples(samples, 1, std::nullopt, false, 40);
    for (uint32_t m : {3u, 5u}) {
      SCOPED_TRACE("metre " + std::to_string(m));
      EXPECT_EQ(trace.speed[m], 20.0f);
      EXPECT_EQ(trace.brake[m], 0.0f);
      EXPECT_EQ(trace.throttle[m], 1.0f);
      EXPECT_EQ(trace.gear[m], 2);
    }
    EXPECT_EQ(trace.time[5], 0.25f);
  }
}

TEST(LapTraceFromSamples, ASingleSampleFillsTheWholeLap) {
  const std::vector<TraceSample> samples = {sample(42.0, 10.0f, 20.0f, 4, 0.25f, 0.75f)};
  const LapTrace trace = LapTrace::from_samples(samples, 3, std::nullopt, false, 16);
  EXPECT_EQ(trace.lap_time, 0.0f);
  expect_points(trace, {
                           {0, 0.0f, 20.0f, 0.25f, 0.75f, 4},
                           {5, 0.25f, 20.0f, 0.25f, 0.75f, 4},
                           {10, 0.5f, 20.0f, 0.25f, 0.75f, 4},
                           {15, 0.5f, 20.0f, 0.25f, 0.75f, 4},
                       });
}

TEST(LapTraceFromSamples, EveryListHasOneEntryPerPoint) {
  const std::vector<TraceSample> samples = {sample(0.0, 5.0f, 20.0f), sample(1.0, 25.0f, 20.0f)};
  for (uint32_t points : {0u, 1u, 10u, 4000u}) {
    const LapTrace trace = LapTrace::from_samples(samples, 1, std::nullopt, true, points);
    EXPECT_EQ(trace.time.size(), points);
    EXPECT_EQ(trace.speed.size(), points);
    EXPECT_EQ(trace.brake.size(), points);
    EXPECT_EQ(trace.throttle.size(), points);
    EXPECT_EQ(trace.gear.size(), points);
  }
}

// A session clock far from zero: single precision there only resolves about 8 ms, so elapsed
// times have to be taken in double before being narrowed. 86400.1 and 86400.3 narrowed first
// would give 0.1953125 s instead of 0.2 s.
TEST(LapTraceFromSamples, ElapsedTimesOfALateSessionKeepTheirPrecision) {
  const std::vector<TraceSample> samples = {
      sample(86400.1, 0.0f, 20.0f),
      sample(86400.3, 4.0f, 20.0f),
      sample(86460.3, 1204.0f, 20.0f),
  };
  const LapTrace trace = LapTrace::from_samples(samples, 1, std::nullopt, false, 1300);
  EXPECT_NEAR(trace.time[4], 0.2, 1e-6);
  EXPECT_NEAR(trace.time[2], 0.1, 1e-6);
  EXPECT_NEAR(trace.time[1204], 60.2, 1e-5);
  EXPECT_NEAR(trace.lap_time, 60.2, 1e-5);
}

TEST(LapTraceFromSamples, LapTimeGivenOrTakenFromTheSamples) {
  const std::vector<TraceSample> samples = {sample(100.0, 5.0f, 20.0f), sample(125.5, 190.0f, 20.0f)};
  struct Case {
    std::optional<float> given;
    float expected;
  };
  // A given time is used as it is, even one that disagrees with the samples (it is the
  // simulator's own timing, checked by the caller).
  const Case cases[] = {{std::nullopt, 25.5f}, {25.9145f, 25.9145f}, {-1.0f, -1.0f}};
  for (const Case& c : cases) {
    const LapTrace trace = LapTrace::from_samples(samples, 1, c.given, true, 200);
    EXPECT_EQ(trace.lap_time, c.expected);
  }
}

}  // namespace
}  // namespace revaz::analysis
