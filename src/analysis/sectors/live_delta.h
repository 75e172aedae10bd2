// LiveDeltaTracker: follows the simulator's own lap-delta channel across the player's laps: the
// split times of the lap it compares against at each inner sector line, that lap's time, and the
// delta gained or lost since the last line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/sim_frame.h"

namespace revaz::analysis {

class LiveDeltaTracker {
 public:
  struct Sample {
    double lap_time = 0.0;
    double delta = 0.0;
    double session_time = 0.0;
    int32_t lap = 0;
    float fraction = 0.0f;
  };

  // New starts: every value forgotten.
  void reset(std::span<const float> starts);
  // One frame with the player's telemetry.
  void update(const sim::SimFrame& frame, const sim::PlayerTelemetry& player);

  std::optional<double> reference_lap_time() const { return reference_lap_time_; }
  std::optional<double> boundary_delta() const { return boundary_delta_; }
  std::optional<double> delta_since_boundary() const { return delta_since_boundary_; }
  // One per inner sector start (sectors 1 to n - 1).
  const std::vector<std::optional<double>>& reference_splits() const { return reference_splits_; }

 private:
  std::optional<double> reference_lap_time_;
  std::optional<Sample> previous_;
  std::optional<double> boundary_delta_;
  std::optional<double> delta_since_boundary_;
  std::vector<float> starts_;
  std::vector<std::optional<double>> reference_splits_;
};

}  // namespace revaz::analysis
