// LapTrace: one finished lap of the player resampled at every whole metre of the track (point i
// is metre i from the start line), with the elapsed time, speed, pedals and gear there, the lap
// number and time, and the system's own estimate of the lap's validity.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace revaz::analysis {

// One accepted frame of the lap being recorded.
struct TraceSample {
  double session_time = 0.0;  // s
  float lap_dist = 0.0f;      // m from the start line
  float speed = 0.0f;         // m/s
  float brake = 0.0f;         // 0..1
  float throttle = 0.0f;      // 0..1
  int8_t gear = 0;            // -1 for any reverse gear, at most 9
};

struct LapTrace {
  // One entry per point, all five lists of the same length.
  std::vector<float> time;  // s since the lap began; non-decreasing for well-formed input
  std::vector<float> speed;
  std::vector<float> brake;
  std::vector<float> throttle;
  std::vector<int8_t> gear;
  int32_t lap = 0;
  float lap_time = 0.0f;  // s; not range-checked
  bool valid = false;

  size_t points() const { return time.size(); }

  // Resamples the samples (at least one, in arrival order) at metres 0 .. points - 1 in one
  // forward pass. `lap_time` absent: the last sample's session time minus the first's.
  static LapTrace from_samples(std::span<const TraceSample> samples, int32_t lap, std::optional<float> lap_time,
                               bool valid, uint32_t points);
};

}  // namespace revaz::analysis
