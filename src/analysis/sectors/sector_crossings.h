// Sector-line crossings of one car: from two successive position samples, the moments the car
// crossed the track's sector start lines, interpolated between the samples, and the time of each
// sector it drove cleanly and in order. Steps that cannot be a car driving forward (a jump in time
// or position, reverse movement, an impossible speed) are rejected and reset the car's state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace revaz::analysis {

struct CrossingSample {
  double session_time = 0.0;  // s
  double fraction = 0.0;      // 0 (start/finish line) to below 1
  int32_t lap = 0;
  bool on_pit_road = false;
};

struct LastCrossing {
  uint64_t sector = 0;  // the start line crossed
  double time = 0.0;    // its interpolated moment, s
};

struct CrossingState {
  std::optional<LastCrossing> last_crossing;
  std::optional<CrossingSample> previous;
  // No sample from the one just before the last crossing up to now was on pit road.
  bool clean = false;
};

struct SectorCrossing {
  uint64_t sector = 0;               // index k of the start line crossed; 0 is the start/finish line
  std::optional<double> sector_time;  // of the sector that ended here, (k + n - 1) mod n, when valid

  bool operator==(const SectorCrossing&) const = default;
};

struct CrossingOutcome {
  std::vector<SectorCrossing> crossings;  // in the order the lines were crossed
  bool reset = false;                     // the step was rejected
};

// `starts`: the sector start fractions (the first 0, strictly rising, each below 1). `track_length`:
// metres, given only when finite and within 100 to 100,000 m. Replaces what `out` held with this
// step's crossings and reset flag; the caller may reuse it from call to call.
void detect_sector_crossings(CrossingState& state, const CrossingSample& sample, std::span<const float> starts,
                             std::optional<float> track_length, CrossingOutcome& out);

CrossingOutcome detect_sector_crossings(CrossingState& state, const CrossingSample& sample,
                                        std::span<const float> starts, std::optional<float> track_length);

}  // namespace revaz::analysis
