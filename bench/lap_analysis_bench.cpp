// The lap analysis on generated laps (60 Hz frames of a car lapping a track with planted corners):
//   - Recorder: LapTraceRecorder::push_frame over every frame of one lap of a 7 km and of a 25 km
//     track plus the frame that closes it (frames per second, time per lap). Once the sample
//     storage has grown on a first lap, the frames of a second lap of the same length must
//     allocate nothing; only the closing frame builds the trace, whose five lists are allocated
//     once each. Anything more is reported as an error.
//   - DetectCorners: corner detection on one 7 km lap with 20 corners.
//   - CornerReference: the optimal-mode reference over 30 laps of that track, each driven a little
//     differently, and the comparison of every lap with it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/corners/corner_detection.h"
#include "analysis/corners/corner_reference.h"
#include "analysis/laps/lap_trace_recorder.h"
#include "support/synthetic_laps.h"

#include "common/allocation_counter.h"

namespace {

using revaz::analysis::build_corner_reference;
using revaz::analysis::compare_corners;
using revaz::analysis::CornerDelta;
using revaz::analysis::CornerReference;
using revaz::analysis::CornerWindow;
using revaz::analysis::detect_corners;
using revaz::analysis::LapTrace;
using revaz::analysis::LapTraceRecorder;
using revaz::sim::SimFrame;
namespace test = revaz::test;

constexpr size_t kTraceLists = 5;  // time, speed, brake, throttle, gear

// A track with a corner every length / corners metres: three braking corners, then a lift.
test::Track many_corners(float length, size_t corners) {
  test::Track t;
  t.length = length;
  t.cruise_speed = 62.0;
  test::SeededUniform r(20240601);
  const double pitch = static_cast<double>(length) / static_cast<double>(corners);
  for (size_t i = 0; i < corners; ++i) {
    const double at = 40.0 + pitch * static_cast<double>(i);
    if (i % 4 == 3) {
      t.lifts.push_back({at + 120.0, r.next(4.0, 12.0), 80.0, r.next(100.0, 160.0)});
      continue;
    }
    test::BrakingCorner c;
    c.brake_start = at;
    c.brake_length = r.next(35.0, 80.0);
    c.brake_peak = static_cast<float>(r.next(0.6, 1.0));
    c.apex = c.release() + r.next(10.0, 40.0);
    c.min_speed = r.next(18.0, 35.0);
    c.throttle_on = c.apex + r.next(5.0, 30.0);
    c.exit_length = r.next(100.0, 160.0);
    t.braking.push_back(c);
  }
  return t;
}

// One lap from the line, then the first frame of the next lap, which closes it.
std::vector<SimFrame> one_lap(const test::Track& track, int32_t lap, uint32_t seed,
                              std::vector<test::CornerChange> changes = {}) {
  test::SessionPlan plan;
  plan.track = track;
  plan.first_lap = lap;
  plan.laps.resize(1);
  plan.laps[0].changes = std::move(changes);
  plan.seed = seed;
  std::vector<SimFrame> frames = test::generate_laps(plan).frames;
  const auto closing = std::find_if(frames.begin(), frames.end(),
                                    [lap](const SimFrame& f) { return f.player->lap != lap; });
  if (closing != frames.end()) frames.erase(closing + 1, frames.end());
  return frames;
}

// Pushes every frame; returns the number of laps that came out.
size_t push_all(LapTraceRecorder& recorder, const std::vector<SimFrame>& frames, size_t from, size_t to) {
  size_t laps = 0;
  for (size_t i = from; i < to; ++i) {
    std::optional<LapTrace> trace = recorder.push_frame(frames[i]);
    if (trace) {
      benchmark::DoNotOptimize(trace->time.data());
      ++laps;
    }
  }
  return laps;
}

void BM_Recorder(benchmark::State& state) {
  const auto length = static_cast<float>(state.range(0));
  const std::vector<SimFrame> frames = one_lap(many_corners(length, static_cast<size_t>(length / 350.0f)), 1, 1);
  const size_t n = frames.size();
  if (n < 2 || frames.back().player->lap != 2) return state.SkipWithError("the lap was not closed");

  // A first lap grows the sample storage.
  LapTraceRecorder recorder;
  if (push_all(recorder, frames, 0, n) != 1) return state.SkipWithError("the first lap gave no trace");

  if (!allocations_are_counted()) {
    return state.SkipWithError("the replaced operator new is not in use; allocations cannot be counted");
  }

  // The second lap: its frames, then the closing frame.
  const uint64_t before = allocations_so_far();
  push_all(recorder, frames, 0, n - 1);
  const uint64_t in_lap = allocations_so_far() - before;
  const size_t closed = push_all(recorder, frames, n - 1, n);
  const uint64_t at_close = allocations_so_far() - before - in_lap;
  if (closed != 1) return state.SkipWithError("the second lap gave no trace");

  for (auto _ : state) push_all(recorder, frames, 0, n);

  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  state.counters["frames"] = static_cast<double>(n);
  state.counters["allocs_in_lap"] = static_cast<double>(in_lap);
  state.counters["allocs_closing"] = static_cast<double>(at_close);
  if (in_lap != 0 || at_close > kTraceLists) {
    const std::string message = "a lap of " + std::to_string(n - 1) + " frames allocated " + std::to_string(in_lap) +
                                " times, its closing frame " + std::to_string(at_close) + " times";
    state.SkipWithError(message.c_str());
  }
}
BENCHMARK(BM_Recorder)->Arg(7000)->Arg(25000)->Unit(benchmark::kMillisecond);

constexpr float kLength = 7000.0f;
constexpr size_t kCorners = 20;

std::optional<LapTrace> record_lap(const std::vector<SimFrame>& frames) {
  LapTraceRecorder recorder;
  std::optional<LapTrace> out;
  for (const SimFrame& f : frames) {
    if (auto trace = recorder.push_frame(f)) out = std::move(trace);
  }
  return out;
}

void BM_DetectCorners(benchmark::State& state) {
  const std::optional<LapTrace> trace = record_lap(one_lap(many_corners(kLength, kCorners), 1, 1));
  if (!trace || !trace->valid) return state.SkipWithError("no valid lap");
  size_t corners = 0;
  for (auto _ : state) {
    const std::vector<CornerWindow> found = detect_corners(*trace);
    corners = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["corners"] = static_cast<double>(corners);
  state.counters["points"] = static_cast<double>(trace->points());
  if (corners < kCorners * 3 / 4) state.SkipWithError("far fewer corners found than planted");
}
BENCHMARK(BM_DetectCorners)->Unit(benchmark::kMicrosecond);

void BM_CornerReference(benchmark::State& state) {
  constexpr int32_t kLaps = 30;
  const test::Track track = many_corners(kLength, kCorners);
  test::SeededUniform r(77);
  std::vector<LapTrace> laps;
  for (int32_t lap = 1; lap <= kLaps; ++lap) {
    // Each lap brakes a few metres earlier or later and carries more or less speed in each corner.
    std::vector<test::CornerChange> changes;
    for (size_t c = 0; c < track.braking.size(); ++c) {
      changes.push_back({c, r.next(-6.0, 6.0), r.next(-1.5, 1.5), r.next(-8.0, 8.0)});
    }
    std::optional<LapTrace> trace = record_lap(one_lap(track, lap, static_cast<uint32_t>(lap), std::move(changes)));
    if (!trace || !trace->valid) return state.SkipWithError("a lap did not come out valid");
    laps.push_back(std::move(*trace));
  }
  size_t corners = 0;
  size_t rows = 0;
  for (auto _ : state) {
    const std::optional<CornerReference> reference = build_corner_reference(laps, true);
    if (!reference) return state.SkipWithError("no reference");
    corners = reference->corners.size();
    rows = 0;
    for (const LapTrace& lap : laps) {
      const std::vector<CornerDelta> deltas = compare_corners(*reference, lap);
      rows += deltas.size();
      benchmark::DoNotOptimize(deltas.data());
    }
  }
  state.counters["laps"] = kLaps;
  state.counters["corners"] = static_cast<double>(corners);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CornerReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
