/*
 * Resamples a lap's irregular samples onto whole metres. Each metre is linearly interpolated
 * between the two samples around it, and gear is taken from the nearer sample. A single cursor
 * only moves forward, so each metre is found in one pass over samples ordered by lap distance.
 */
#include "analysis/laps/lap_trace.h"

#include <cmath>

namespace revaz::analysis {

namespace {

// The interpolation weight, kept in [0, 1] (NaN, from non-finite distances, counts as 0).
float clamp_weight(float f) {
  if (!(f > 0.0f)) return 0.0f;
  return f > 1.0f ? 1.0f : f;
}

}  // namespace

LapTrace LapTrace::from_samples(std::span<const TraceSample> samples, int32_t lap, std::optional<float> lap_time,
                                bool valid, uint32_t points) {
  LapTrace trace;
  trace.lap = lap;
  trace.valid = valid;
  const TraceSample& first = samples.front();
  const TraceSample& last = samples.back();
  trace.lap_time = lap_time ? *lap_time : static_cast<float>(last.session_time - first.session_time);

  // The metres before the first sample are taken at the first sample's speed.
  double pace = 0.0;
  // If the first sample is at 12 m at 40 m/s, pace is 0.3 s. Below 1 m/s or at metre 0, pace stays
  // 0.
  if (first.speed > 1.0f && first.lap_dist > 0.0f) pace = static_cast<double>(first.lap_dist / first.speed);

  trace.time.resize(points);
  trace.speed.resize(points);
  trace.brake.resize(points);
  trace.throttle.resize(points);
  trace.gear.resize(points);
  const size_t k = samples.size() - 1;
  size_t j = 0;
  for (uint32_t i = 0; i < points; ++i) {
    const auto x = static_cast<float>(i);
    while (j + 1 <= k && x > samples[j + 1].lap_dist) ++j;
    const TraceSample& a = samples[j];
    const TraceSample& b = j + 1 <= k ? samples[j + 1] : a;
    const float span = b.lap_dist - a.lap_dist;
    const float f = span > 0.0f ? clamp_weight((x - a.lap_dist) / span) : 0.0f;
    double time = 0.0;
    // Before the first sample, time rises linearly from 0 to pace. After it, time is the session
    // time since the first sample plus pace, so both pieces meet at the first sample's distance.
    if (x < first.lap_dist) {
      time = static_cast<double>(x / first.lap_dist) * pace;
    } else {
      time = a.session_time - first.session_time + pace + static_cast<double>(f) * (b.session_time - a.session_time);
    }
    trace.time[i] = static_cast<float>(time);
    trace.speed[i] = a.speed + (b.speed - a.speed) * f;
    trace.brake[i] = a.brake + (b.brake - a.brake) * f;
    trace.throttle[i] = a.throttle + (b.throttle - a.throttle) * f;
    // Gear is not interpolated: the sample at a is used below the halfway weight, and b from 0.5
    // on.
    trace.gear[i] = f < 0.5f ? a.gear : b.gear;
  }
  return trace;
}

}  // namespace revaz::analysis
