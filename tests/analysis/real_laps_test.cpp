// The real Tsukuba file (a Formula Vee leaving the pit stall, then two flying laps) read by the
// file reader, turned into frames by the adapter and cut into laps by the recorder, the way the
// analysis sees a session. Expected figures were read off the file's frames: lap changes from Lap,
// line crossings from LapDistPct, times from SessionTime, the simulator's own lap times from LapLastLapTime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "analysis/corners/corner_detection.h"
#include "analysis/corners/corner_reference.h"
#include "analysis/laps/lap_trace_recorder.h"
#include "recording/stream_event.h"
#include "sim/iracing/iracing_adapter.h"
#include "support/ibt_fixture.h"

namespace revaz::analysis {
namespace {

struct FirstFrame {
  int32_t lap = 0;
  double session_time = 0.0;
  std::optional<float> lap_last_time;
};

struct RealSession {
  std::vector<LapTrace> laps;
  std::vector<FirstFrame> lap_starts;  // the first frame of every lap number seen
  bool pit_road_in_lap_0 = false;
  std::optional<double> lap_2_time_shown_at;  // session time the simulator first shows lap 2's time
};

RealSession read_session(const std::string& name) {
  RealSession s;
  sim::IracingAdapter adapter;
  LapTraceRecorder recorder;
  for (const recording::StreamEvent& event : test::ibt_events(name)) {
    const sim::SimFrame* frame = adapter.on_event(event);
    if (frame == nullptr) continue;
    if (const auto& p = frame->player) {
      if (s.lap_starts.empty() || s.lap_starts.back().lap != p->lap) {
        s.lap_starts.push_back({p->lap, frame->session_time, p->lap_last_time});
      }
      if (p->lap == 0 && p->on_pit_road) s.pit_road_in_lap_0 = true;
      if (!s.lap_2_time_shown_at && p->lap_last_time && std::abs(*p->lap_last_time - 23.9797f) < 1e-3f) {
        s.lap_2_time_shown_at = frame->session_time;
      }
    }
    if (auto trace = recorder.push_frame(*frame)) s.laps.push_back(std::move(*trace));
  }
  return s;
}

TEST(RealLaps, TsukubaGivesTwoValidLapsAndTheirCorners) {
  const RealSession s = read_session("tsukuba-formulavee-2laps.ibt");

  // Laps 0, 1 and 2 are closed; lap 3 is cut short by the end of the file. The track is 680.x m.
  ASSERT_EQ(s.laps.size(), 3u);
  for (size_t i = 0; i < s.laps.size(); ++i) {
    EXPECT_EQ(s.laps[i].lap, static_cast<int32_t>(i));
    EXPECT_EQ(s.laps[i].points(), 680u);
  }
  // Lap 0 is the 3.55 s out of the pit stall at 661.8 m (after a first sample at 0 m): pit road,
  // not valid.
  EXPECT_TRUE(s.pit_road_in_lap_0);
  EXPECT_FALSE(s.laps[0].valid);
  EXPECT_NEAR(s.laps[0].lap_time, 3.55f, 1e-4f);

  // The simulator shows its own figure for a lap only a moment after the line: nothing for lap 1
  // and still lap 1's 25.9145 on lap 2's closing frame; its 23.9797 for lap 2 arrives half a second
  // into lap 3. So each lap is timed from the line crossings on either side of it. Lap 1 begins
  // with the lap number a frame ahead of the line (the lap fraction reads -0.00024, then -0.00002,
  // then 0.0002): its start is interpolated where the fraction passes 0, two frames later.
  ASSERT_EQ(s.lap_starts.size(), 4u);
  EXPECT_EQ(s.lap_starts[2].lap, 2);
  EXPECT_EQ(s.lap_starts[2].lap_last_time, std::nullopt);
  EXPECT_EQ(s.lap_starts[3].lap, 3);
  ASSERT_TRUE(s.lap_starts[3].lap_last_time);
  EXPECT_NEAR(*s.lap_starts[3].lap_last_time, 25.9145f, 1e-4f);
  ASSERT_TRUE(s.lap_2_time_shown_at);
  EXPECT_NEAR(*s.lap_2_time_shown_at - s.lap_starts[3].session_time, 0.5, 1e-3);
  EXPECT_TRUE(s.laps[1].valid);
  EXPECT_NEAR(s.laps[1].lap_time, 25.9119f, 1e-4f);
  EXPECT_TRUE(s.laps[2].valid);
  EXPECT_NEAR(s.laps[2].lap_time, 23.9786f, 1e-4f);
  // Both within 5 ms of the simulator's times (its own samples alone would give 25.9167 and
  // 23.9667), and their metre times rise to within a frame (1/60 s) of the lap time.
  const struct {
    int32_t lap;
    float simulator_time;
  } timed[] = {{1, 25.9145f}, {2, 23.9797f}};
  for (const auto& t : timed) {
    SCOPED_TRACE(testing::Message() << "lap " << t.lap);
    const LapTrace& trace = s.laps[static_cast<size_t>(t.lap)];
    EXPECT_EQ(trace.lap, t.lap);
    ASSERT_EQ(trace.points(), 680u);
    EXPECT_NEAR(trace.lap_time, t.simulator_time, 0.005);
    EXPECT_NEAR(trace.time.back(), trace.lap_time, 1.0 / 60.0);
    EXPECT_TRUE(std::ranges::is_sorted(trace.time));
  }

  // Lap 2 is the reference, with two corners.
  const std::optional<CornerReference> reference = build_corner_reference(s.laps, false);
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->reference_lap_time, s.laps[2].lap_time);
  struct Expected {
    size_t start, end, brake_start, release, apex, throttle_on;
    float min_speed, peak_brake, span;
  };
  const Expected expected[] = {
      {70, 253, 130, 153, 193, 193, 24.3983f, 0.7227f, 6.4301f},
      {422, 637, 482, 504, 577, 562, 16.8322f, 1.0f, 8.5441f},
  };
  ASSERT_EQ(reference->corners.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(testing::Message() << "T" << i + 1);
    const CornerWindow& w = reference->corners[i];
    const Expected& e = expected[i];
    EXPECT_EQ(w.number, i + 1);
    EXPECT_EQ(w.start, e.start);
    EXPECT_EQ(w.end, e.end);
    EXPECT_EQ(w.analysis.brake_start, e.brake_start);
    EXPECT_EQ(w.analysis.release, e.release);
    EXPECT_EQ(w.analysis.apex, e.apex);
    EXPECT_EQ(w.analysis.throttle_on, e.throttle_on);
    EXPECT_NEAR(w.analysis.min_speed, e.min_speed, 1e-4f);
    EXPECT_NEAR(w.analysis.peak_brake, e.peak_brake, 1e-4f);
    EXPECT_NEAR(w.analysis.span, e.span, 1e-3f);
  }
}

}  // namespace
}  // namespace revaz::analysis
