/*
 * Rebuilds the timeline of the lap the simulator's delta compares against: that lap's elapsed time
 * at any point is the current lap time minus the delta. Each usable frame is compared with the
 * previous one. A forward step within a lap interpolates that timeline at every inner sector start
 * it passed. A step from the second half of one lap into the first half of the next derives the
 * compared lap's time. Nothing is recorded until reset has supplied at least two starts.
 */
#include "analysis/sectors/live_delta.h"

#include <cmath>

namespace revaz::analysis {

void LiveDeltaTracker::reset(std::span<const float> starts) {
  starts_.assign(starts.begin(), starts.end());
  // The first start is the line itself and gets no split, so two starts give one split.
  reference_splits_.assign(starts.empty() ? 0 : starts.size() - 1, std::nullopt);
  reference_lap_time_.reset();
  previous_.reset();
  boundary_delta_.reset();
  delta_since_boundary_.reset();
}

void LiveDeltaTracker::update(const sim::SimFrame& frame, const sim::PlayerTelemetry& p) {
  const float fraction = p.lap_dist_pct;
  const bool usable = p.lap_current_time && p.delta_to_best && starts_.size() >= 2 &&
                      std::isfinite(*p.lap_current_time) && std::isfinite(*p.delta_to_best) && fraction >= 0.0f &&
                      fraction <= 1.0f && !p.on_pit_road;
  // An unusable frame leaves the next frame no previous sample to interpolate from, but
  // boundary_delta_ is kept.
  if (!usable) {
    previous_.reset();
    delta_since_boundary_.reset();
    return;
  }
  const double cur_time = *p.lap_current_time;
  const double cur_delta = *p.delta_to_best;
  if (previous_) {
    const Sample& prev = *previous_;
    if (p.lap == prev.lap && fraction > prev.fraction) {
      // Elapsed time, at each position, of the lap the delta compares against.
      const double r_prev = prev.lap_time - prev.delta;
      // At 30.0 s elapsed with a delta of +0.5, the compared lap was at 29.5 s here.
      const double r_now = cur_time - cur_delta;
      for (size_t k = 1; k < starts_.size(); ++k) {
        const float s = starts_[k];
        if (!(prev.fraction < s && s <= fraction)) continue;
        // With the previous fraction at 0.30, the current at 0.34 and a start at 0.33, f is 0.75.
        const float f = (s - prev.fraction) / (fraction - prev.fraction);
        reference_splits_[k - 1] = r_prev + (r_now - r_prev) * f;
        boundary_delta_ = prev.delta + f * (cur_delta - prev.delta);
      }
    } else if (int64_t{p.lap} == int64_t{prev.lap} + 1 && fraction < 0.5f && prev.fraction > 0.5f) {
      // With 89.9 s on the previous frame, 0.2 s of session time since, and 0.1 s already run on
      // the new lap, the lap took 90.0 s. With a previous delta of 0.4, the compared lap's time is
      // 89.6 s.
      const double lap_time = prev.lap_time + (frame.session_time - prev.session_time) - cur_time;
      if (lap_time > 0.0) reference_lap_time_ = lap_time - prev.delta;
      boundary_delta_ = cur_delta;
    } else {
      // Any other step, such as going backwards or skipping a lap, forgets the boundary.
      // delta_since_boundary_ stays none until the next line.
      boundary_delta_.reset();
    }
  }
  delta_since_boundary_ = boundary_delta_ ? std::optional<double>(cur_delta - *boundary_delta_) : std::nullopt;
  previous_ = Sample{cur_time, cur_delta, frame.session_time, p.lap, fraction};
}

}  // namespace revaz::analysis
