// Cutting the player's frames into laps: which frame closes a lap, which laps are dropped, the
// estimated validity, the length and the lap time a finished lap gets. Frames are built by hand:
// a 200 m track, one frame every 10 m and 0.5 s, at 20 m/s.
#include "analysis/laps/lap_trace_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace revaz::analysis {
namespace {

using sim::SimFrame;

constexpr float kLength = 200.0f;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Carried by frames the recorder has to leave out of the lap; it must never show in a trace.
constexpr float kUnrecordedSpeed = 99.0f;

SimFrame frame_at(double t, int32_t lap, float dist, float length = kLength) {
  SimFrame f;
  f.session_time = t;
  f.track_length_m = length;
  f.player.emplace();
  sim::PlayerTelemetry& p = *f.player;
  p.lap = lap;
  p.lap_dist = dist;
  p.speed = 20.0f;
  p.throttle = 1.0f;
  p.gear = 3;
  p.on_track = true;
  return f;
}

// One lap's frames every 10 m from `first`, the last one at `last`, 0.5 s apart from `t`.
std::vector<SimFrame> lap_frames(int32_t lap, double t, float first, float last, float length = kLength) {
  std::vector<SimFrame> frames;
  for (float d = first; d < last; d += 10.0f, t += 0.5) frames.push_back(frame_at(t, lap, d, length));
  frames.push_back(frame_at(t, lap, last, length));
  return frames;
}

void append(std::vector<SimFrame>& to, const std::vector<SimFrame>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

double next_time(const std::vector<SimFrame>& frames) { return frames.back().session_time + 0.5; }
double next_time_or(const std::vector<SimFrame>& frames, double first) {
  return frames.empty() ? first : next_time(frames);
}

struct Closed {
  size_t frame;  // index of the frame that returned it
  LapTrace trace;
};

std::vector<Closed> feed(LapTraceRecorder& recorder, const std::vector<SimFrame>& frames) {
  std::vector<Closed> closed;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (auto trace = recorder.push_frame(frames[i])) closed.push_back({i, std::move(*trace)});
  }
  return closed;
}

bool holds_unrecorded_sample(const LapTrace& trace) {
  return std::ranges::find(trace.speed, kUnrecordedSpeed) != trace.speed.end();
}

// ---- Samples ---------------------------------------------------------------------------------

// Each frame's values land at its own metre (the frames sit on whole metres 10 m apart), the gear
// limited to -1 .. 9.
TEST(LapTraceRecorder, SamplesTakeThePlayersValues) {
  const struct {
    int32_t gear;
    int8_t recorded;
  } gears[] = {{-3, -1}, {-1, -1}, {0, 0}, {1, 1}, {9, 9}, {10, 9}, {12, 9}, {INT32_MIN, -1}, {INT32_MAX, 9}};
  std::vector<SimFrame> frames;
  for (int i = 0; i < 9; ++i) {
    SimFrame f = frame_at(100.0 + 0.5 * i, 1, 10.0f * static_cast<float>(i));
    f.player->gear = gears[i].gear;
    f.player->speed = 20.0f + static_cast<float>(i);
    f.player->brake = static_cast<float>(i) / 8.0f;
    f.player->throttle = 1.0f - static_cast<float>(i) / 8.0f;
    frames.push_back(f);
  }
  frames.push_back(frame_at(next_time(frames), 2, 5.0f));
  LapTraceRecorder recorder;
  const auto closed = feed(recorder, frames);
  ASSERT_EQ(closed.size(), 1u);
  const LapTrace& trace = closed[0].trace;
  ASSERT_EQ(trace.points(), 200u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE("gear " + std::to_string(gears[i].gear));
    const size_t m = 10 * static_cast<size_t>(i);
    EXPECT_EQ(trace.gear[m], gears[i].recorded);
    EXPECT_EQ(trace.time[m], 0.5f * static_cast<float>(i));
    EXPECT_EQ(trace.speed[m], 20.0f + static_cast<float>(i));
    EXPECT_EQ(trace.brake[m], static_cast<float>(i) / 8.0f);
    EXPECT_EQ(trace.throttle[m], 1.0f - static_cast<float>(i) / 8.0f);
  }
}

// ---- Validity --------------------------------------------------------------------------------

// Two laps and the first frame of a third. A flaw spoils the lap it falls in and no other; the
// first frame of a lap belongs to that lap, not to the one it closes, except for the time hole
// before it, which is checked before the lap changes.
TEST(LapTraceRecorder, EstimatedValidity) {
  using Change = void (*)(std::vector<SimFrame>& frames, size_t lap2);
  struct Case {
    const char* name;
    float first;  // lap 1's first and last distances
    float last;
    Change change;  // of lap 1's frames, lap 2's (from index lap2) and lap 3's first
    bool lap1_valid;
    bool lap2_valid;
  };
  const Case cases[] = {
      {"covering the lap", 25.0f, kLength - 20.0f, [](auto&, size_t) {}, true, true},
      {"first sample at 30 m", 30.0f, kLength - 20.0f, [](auto&, size_t) {}, false, true},
      {"last sample 30 m before the line", 25.0f, kLength - 30.0f, [](auto&, size_t) {}, false, true},

      {"pit road mid-lap", 5.0f, 195.0f, [](auto& f, size_t) { f[5].player->on_pit_road = true; }, false, true},
      {"pit road on the lap's first frame", 5.0f, 195.0f, [](auto& f, size_t) { f[0].player->on_pit_road = true; },
       false, true},
      {"pit road on the lap's last frame", 5.0f, 195.0f,
       [](auto& f, size_t lap2) { f[lap2 - 1].player->on_pit_road = true; }, false, true},
      {"pit road on the frame that closes the lap", 5.0f, 195.0f,
       [](auto& f, size_t lap2) { f[lap2].player->on_pit_road = true; }, true, false},

      {"incident mid-lap", 5.0f, 195.0f,
       [](auto& f, size_t) {
         for (size_t i = 5; i < f.size(); ++i) f[i].player->my_incidents = 1;
       },
       false, true},
      {"incident on the lap's last frame", 5.0f, 195.0f,
       [](auto& f, size_t lap2) {
         for (size_t i = lap2 - 1; i < f.size(); ++i) f[i].player->my_incidents = 1;
       },
       false, true},
      {"incident on the frame that closes the lap", 5.0f, 195.0f,
       [](auto& f, size_t lap2) {
         for (size_t i = lap2; i < f.size(); ++i) f[i].player->my_incidents = 1;
       },
       true, true},
      {"incidents from before the lap", 5.0f, 195.0f,
       [](auto& f, size_t) {
         for (auto& frame : f) frame.player->my_incidents = 3;
       },
       true, true},

      {"1.5 s between samples mid-lap", 5.0f, 195.0f,
       [](auto& f, size_t) {
         for (size_t i = 6; i < f.size(); ++i) f[i].session_time += 1.0;
       },
       false, true},
      {"1.5 s before the frame that closes the lap", 5.0f, 195.0f,
       [](auto& f, size_t lap2) {
         for (size_t i = lap2; i < f.size(); ++i) f[i].session_time += 1.0;
       },
       false, true},
      {"1.0 s between samples mid-lap", 5.0f, 195.0f,
       [](auto& f, size_t) {
         for (size_t i = 6; i < f.size(); ++i) f[i].session_time += 0.5;
       },
       true, true},
      {"1.0 s before the frame that closes the lap", 5.0f, 195.0f,
       [](auto& f, size_t lap2) {
         for (size_t i = lap2; i < f.size(); ++i) f[i].session_time += 0.5;
       },
       true, true},
      // Frames without telemetry are skipped; only the hole they leave between samples counts.
      {"two frames without player telemetry", 5.0f, 195.0f,
       [](auto& f, size_t) {
         f[5].player.reset();
         f[6].player.reset();
       },
       false, true},
      {"one frame without player telemetry", 5.0f, 195.0f, [](auto& f, size_t) { f[5].player.reset(); }, true, true},
      {"a frame without track length", 5.0f, 195.0f,
       [](auto& f, size_t) {
         f[5].track_length_m.reset();
         f[5].player->speed = kUnrecordedSpeed;
       },
       true, true},

      {"a frame in the garage", 5.0f, 195.0f,
       [](auto& f, size_t) {
         f[5].player->in_garage = true;
         f[5].player->speed = kUnrecordedSpeed;
       },
       false, true},
      {"a frame off track", 5.0f, 195.0f,
       [](auto& f, size_t) {
         f[5].player->on_track = false;
         f[5].player->speed = kUnrecordedSpeed;
       },
       false, true},
      {"a frame with a track shorter than 100 m", 5.0f, 195.0f,
       [](auto& f, size_t) {
         f[5].track_length_m = 99.9f;
         f[5].player->speed = kUnrecordedSpeed;
       },
       false, true},
      {"a frame with a track of 100 m", 5.0f, 195.0f, [](auto& f, size_t) { f[5].track_length_m = 100.0f; }, true,
       true},
      // Only the closing frame's length is used, so a bad one mid-lap does no harm.
      {"a frame with a track length that is not a number", 5.0f, 195.0f,
       [](auto& f, size_t) { f[5].track_length_m = kNan; }, true, true},
      {"in the garage just before the line", 5.0f, 195.0f,
       [](auto& f, size_t lap2) {
         SimFrame garage = frame_at(f[lap2 - 1].session_time + 0.25, 2, 0.0f);
         garage.player->in_garage = true;
         garage.player->speed = kUnrecordedSpeed;
         f.insert(f.begin() + static_cast<std::ptrdiff_t>(lap2), garage);
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SimFrame> frames = lap_frames(1, 100.0, c.first, c.last);
    const size_t lap2 = frames.size();
    append(frames, lap_frames(2, next_time(frames), 5.0f, 195.0f));
    frames.push_back(frame_at(next_time(frames), 3, 5.0f));
    c.change(frames, lap2);

    LapTraceRecorder recorder;
    const auto closed = feed(recorder, frames);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0].trace.lap, 1);
    EXPECT_EQ(closed[0].trace.valid, c.lap1_valid);
    EXPECT_EQ(closed[1].trace.lap, 2);
    EXPECT_EQ(closed[1].trace.valid, c.lap2_valid);
    for (const Closed& lap : closed) {
      EXPECT_EQ(lap.trace.points(), 200u);
      EXPECT_FALSE(holds_unrecorded_sample(lap.trace)) << "lap " << lap.trace.lap;
    }
  }
}

// ---- Lap numbers -----------------------------------------------------------------------------

// Only the next lap number closes a lap; any other change starts afresh and drops what was
// recorded. Each frame is 0.5 s after the one before and no lap time is reported, so a lap's time
// shows how many samples it kept.
TEST(LapTraceRecorder, LapNumberChanges) {
  struct Expected {
    size_t frame;
    int32_t lap;
    float lap_time;
  };
  struct Case {
    const char* name;
    std::vector<int32_t> laps;  // one frame each
    std::vector<Expected> closed;
  };
  constexpr int32_t kMax = INT32_MAX;
  constexpr int32_t kMin = INT32_MIN;
  const Case cases[] = {
      {"the next lap closes the lap", {1, 1, 1, 2}, {{3, 1, 1.0f}}},
      {"a jump by two drops the lap", {1, 1, 1, 3, 3, 4}, {{5, 3, 0.5f}}},
      {"going back drops the lap", {2, 2, 2, 1, 1, 2}, {{5, 1, 0.5f}}},
      {"the last lap of the input is never closed", {1, 1, 2, 2, 2}, {{2, 1, 0.5f}}},
      {"laps from 0", {0, 0, 1, 1, 2}, {{2, 0, 0.5f}, {4, 1, 0.5f}}},
      {"a negative lap number", {-1, -1, 0}, {{2, -1, 0.5f}}},
      {"up to the largest lap number", {kMax - 1, kMax - 1, kMax}, {{2, kMax - 1, 0.5f}}},
      // No wrap-around: the smallest lap number does not follow the largest.
      {"the largest lap number, then the smallest", {kMax, kMax, kMin, kMin, kMin + 1}, {{4, kMin, 0.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SimFrame> frames;
    float dist = 5.0f;
    for (size_t i = 0; i < c.laps.size(); ++i) {
      if (i > 0 && c.laps[i] != c.laps[i - 1]) dist = 5.0f;
      frames.push_back(frame_at(100.0 + 0.5 * static_cast<double>(i), c.laps[i], dist));
      dist += 10.0f;
    }
    LapTraceRecorder recorder;
    const auto closed = feed(recorder, frames);
    ASSERT_EQ(closed.size(), c.closed.size());
    for (size_t i = 0; i < closed.size(); ++i) {
      EXPECT_EQ(closed[i].frame, c.closed[i].frame);
      EXPECT_EQ(closed[i].trace.lap, c.closed[i].lap);
      EXPECT_EQ(closed[i].trace.lap_time, c.closed[i].lap_time);
    }
    EXPECT_EQ(recorder.lap(), c.laps.back());
  }
}

TEST(LapTraceRecorder, ResetDropsTheLapInProgress) {
  LapTraceRecorder recorder;
  EXPECT_TRUE(feed(recorder, lap_frames(1, 100.0, 5.0f, 195.0f)).empty());
  EXPECT_EQ(recorder.lap(), 1);
  recorder.reset();
  EXPECT_EQ(recorder.lap(), std::nullopt);

  // Lap 2 starts a lap of its own instead of closing lap 1, and none of lap 1 is in it.
  std::vector<SimFrame> frames = lap_frames(2, 200.0, 5.0f, 195.0f);
  frames.push_back(frame_at(next_time(frames), 3, 5.0f));
  const auto closed = feed(recorder, frames);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].frame, frames.size() - 1);
  EXPECT_EQ(closed[0].trace.lap, 2);
  EXPECT_EQ(closed[0].trace.lap_time, 9.5f);
  EXPECT_TRUE(closed[0].trace.valid);
}

// ---- Track length ----------------------------------------------------------------------------

// The lap is sized from the length on the frame that closes it. Lengths that cannot be a track
// are refused before anything is sized from them: no trace, and the next lap records normally.
TEST(LapTraceRecorder, TrackLengthOfTheClosingFrame) {
  struct Case {
    const char* name;
    float lap_length;
    float closing_length;
    std::optional<uint32_t> points;  // absent: refused
    bool valid;
  };
  const Case cases[] = {
      {"the same length", kLength, kLength, 200, true},
      // Measured against the longer track, the lap stops well short of the line.
      {"a longer length at the line", kLength, 300.0f, 300, false},
      {"a shorter length at the line", 300.0f, kLength, 200, true},
      {"a fractional length", 4000.7f, 4000.7f, 4000, true},
      {"100 km", kLength, 100000.0f, 100000, false},
      {"just over 100 km", kLength, std::nextafter(100000.0f, kInf), std::nullopt, false},
      {"infinite", kLength, kInf, std::nullopt, false},
      {"not a number", kLength, kNan, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SimFrame> frames = lap_frames(1, 100.0, 5.0f, c.lap_length - 5.0f, c.lap_length);
    const size_t closing = frames.size();
    frames.push_back(frame_at(next_time(frames), 2, 5.0f, c.closing_length));
    append(frames, lap_frames(2, next_time(frames), 15.0f, 195.0f));
    frames.push_back(frame_at(next_time(frames), 3, 5.0f));

    LapTraceRecorder recorder;
    const auto closed = feed(recorder, frames);
    ASSERT_EQ(closed.size(), c.points ? 2u : 1u);
    if (c.points) {
      EXPECT_EQ(closed[0].frame, closing);
      EXPECT_EQ(closed[0].trace.lap, 1);
      EXPECT_EQ(closed[0].trace.points(), *c.points);
      EXPECT_EQ(closed[0].trace.valid, c.valid);
    }
    // Lap 2 began on the closing frame, whatever became of lap 1.
    const LapTrace& lap2 = closed.back().trace;
    EXPECT_EQ(lap2.lap, 2);
    EXPECT_EQ(lap2.points(), 200u);
    EXPECT_TRUE(lap2.valid);
    EXPECT_EQ(lap2.lap_time, 9.5f);
  }
}

// ---- Lap time --------------------------------------------------------------------------------

// Laps 0, 1 and 2 with a frame every 10 m and 0.5 s from 4 m to 194 m of each, the lap fraction
// carried, lap 0's first frame at session time 100: every line lies 6 m (0.3 s) past a lap's last
// frame, so lap 1 runs from 109.8 s to 119.8 s.
std::vector<SimFrame> timed_laps() {
  std::vector<SimFrame> frames;
  for (int32_t lap = 0; lap <= 2; ++lap) append(frames, lap_frames(lap, next_time_or(frames, 100.0), 4.0f, 194.0f));
  for (SimFrame& f : frames) f.player->lap_dist_pct = f.player->lap_dist / kLength;
  return frames;
}

// Lap 1's time runs from the moment the car crossed the line to the moment it crossed it again,
// each interpolated between the frames on either side of the line, as sector lines are. Where a
// passage cannot be placed, the lap's own frames time it, as they did before: 9.5 s.
TEST(LapTraceRecorder, LapTimeRunsFromLineToLine) {
  // Lap 1's first frame (the one after lap 0's last), and the frame that closes it.
  constexpr size_t kOpening = 20;
  constexpr size_t kClosing = 40;
  // The simulator moves the lap number a moment before the fraction wraps: the frame reads just
  // below 0 of the next lap.
  const auto counted_early = [](SimFrame& f) {
    f.player->lap += 1;
    f.player->lap_dist -= kLength;
    f.player->lap_dist_pct = f.player->lap_dist / kLength;
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<SimFrame>&)> change;
    float lap_time;
    size_t closed_by = kClosing;
  };
  const Case cases[] = {
      {"both lines between frames", [](std::vector<SimFrame>&) {}, 10.0f},
      // Lap 1 begins at -6 m, and the line is passed on the way to its next frame, here only 7 m
      // on: 6/7 of that step, not where the pace before it would have put it.
      {"counted a frame early at the start",
       [&](std::vector<SimFrame>& f) {
         counted_early(f[kOpening - 1]);
         f[kOpening].player->lap_dist = 1.0f;
         f[kOpening].player->lap_dist_pct = 1.0f / kLength;
       },
       119.8f - (109.5f + 0.5f * 6.0f / 7.0f)},
      // The lap is closed before its line: the pace of its last step carries it there.
      {"counted a frame early at the end", [&](std::vector<SimFrame>& f) { counted_early(f[kClosing - 1]); }, 10.0f,
       kClosing - 1},
      // Up to 30 m short; further is no passage, and the frames time the lap up to 154 m.
      {"counted 26 m short of the line", [](std::vector<SimFrame>& f) { f[kClosing - 3].player->lap = 2; }, 10.0f,
       kClosing - 3},
      {"counted 36 m short of the line", [](std::vector<SimFrame>& f) { f[kClosing - 4].player->lap = 2; }, 7.5f,
       kClosing - 4},
      // The line lies behind the frame that counts the lap: lap 1 from 14 m on, by its frames.
      {"counted a frame after the line", [](std::vector<SimFrame>& f) { f[kOpening].player->lap = 0; }, 9.0f},
      {"more than a second across the line",
       [](std::vector<SimFrame>& f) {
         for (size_t i = kOpening; i < f.size(); ++i) f[i].session_time += 1.0;
       },
       9.5f},
      {"a frame off track before the line", [](std::vector<SimFrame>& f) { f[kOpening - 1].player->on_track = false; },
       9.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SimFrame> frames = timed_laps();
    c.change(frames);
    LapTraceRecorder recorder;
    const auto closed = feed(recorder, frames);
    ASSERT_GE(closed.size(), 2u);
    EXPECT_EQ(closed[1].frame, c.closed_by);
    EXPECT_EQ(closed[1].trace.lap, 1);
    EXPECT_NEAR(closed[1].trace.lap_time, c.lap_time, 1e-4f);
  }
}

// The simulator's last-lap time updates a moment after the line, so on the frame that closes a lap
// it usually still shows the lap before (or nothing). Without a line crossing to time the lap by
// (these frames carry no lap fraction), it is the closed lap's time only when it changed on that
// very frame; otherwise the lap is timed from its samples (here 9.5 s).
TEST(LapTraceRecorder, LapTimeReportedOnlyWhenItChangesAtTheLine) {
  struct Case {
    const char* name;
    std::optional<float> early;       // on the first half of the lap's frames
    std::optional<float> late;        // on the second half
    std::optional<float> unrecorded;  // on a frame without track length just before the line
    std::optional<float> closing;
    float lap_time;
  };
  const Case cases[] = {
      {"first reported at the line", std::nullopt, std::nullopt, std::nullopt, 26.5f, 26.5f},
      {"changed at the line", 25.9145f, 25.9145f, std::nullopt, 26.5f, 26.5f},
      {"the previous lap's at the line", 25.9145f, 25.9145f, std::nullopt, 25.9145f, 9.5f},
      {"updated during the lap, the same at the line", std::nullopt, 25.9145f, std::nullopt, 25.9145f, 9.5f},
      {"absent at the line", 25.9145f, 25.9145f, std::nullopt, std::nullopt, 9.5f},
      {"never reported", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 9.5f},
      // Compared with the last recorded frame, not with one that was left out.
      {"changed on a frame that was not recorded", 25.9145f, 25.9145f, 26.5f, 26.5f, 26.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SimFrame> frames = lap_frames(1, 100.0, 5.0f, 195.0f);
    for (size_t i = 0; i < frames.size(); ++i) {
      frames[i].player->lap_last_time = i < frames.size() / 2 ? c.early : c.late;
    }
    const double closing_time = next_time(frames);
    if (c.unrecorded) {
      SimFrame f = frame_at(closing_time - 0.25, 1, 197.0f);
      f.track_length_m.reset();
      f.player->lap_last_time = c.unrecorded;
      frames.push_back(f);
    }
    SimFrame closing = frame_at(closing_time, 2, 5.0f);
    closing.player->lap_last_time = c.closing;
    frames.push_back(closing);

    LapTraceRecorder recorder;
    const auto closed = feed(recorder, frames);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].trace.lap_time, c.lap_time);
  }
}

}  // namespace
}  // namespace revaz::analysis
