// Synthetic laps: a seeded stream of sim::SimFrame at 60 Hz of the player lapping a track whose
// corners are planted where the test wants them, with the ground truth of every lap (the corners
// as driven, the expected validity, the lap time as generated and the elapsed time at every
// metre) to compare the lap analysis with.
//
// The car follows a speed profile per metre: cruise speed, and for each corner a linear fall to a
// short flat bottom (the apex) and a linear rise back. Frames are placed by integrating the
// profile in time, so the speed, pedals and position of every frame agree with each other.
// Pedal edges are ramps steep enough that a planted brake start or release is exactly the whole
// metre where the per-metre brake crosses its threshold when frames are at most 1.5 m apart there
// (90 m/s); a planted throttle point likewise, and a planted apex is the first and the last whole
// metre at the lowest speed, when frames are at most 0.8 m apart there (48 m/s).
//
// Noise (seeded) only lowers the speed and the throttle a little on the straights, at least 10 m
// away from every corner and from the line, and never touches the timing: planted features, lap times and the
// elapsed times stay exactly where they were planted for every seed. The numbers come from
// std::mt19937 through our own arithmetic (the library's distributions differ between standard
// libraries; the engine's output does not), and the profile uses only + - * /, so one seed gives
// the same frames on every build.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "sim/sim_frame.h"

namespace revaz::test {

// Uniform numbers from std::mt19937 with a mapping of our own.
class SeededUniform {
 public:
  explicit SeededUniform(uint32_t seed) : engine_(seed) {}
  // [0, 1) in steps of 2^-24.
  double next() { return static_cast<double>(engine_() >> 8) * 0x1p-24; }
  // [lo, hi).
  double next(double lo, double hi) { return lo + (hi - lo) * next(); }

 private:
  std::mt19937 engine_;
};

// A corner taken with the brake. Distances are metres from the start line.
struct BrakingCorner {
  double brake_start = 0.0;    // first metre with brake >= 0.1; the speed starts falling here
  double brake_length = 40.0;  // the release (first metre below 0.05) is brake_start + brake_length
  float brake_peak = 0.8f;     // held between the ramps; 0.5 to 1, and brake_length >= 8 m
  double apex = 0.0;           // middle of the 1.8 m flat bottom
  double min_speed = 20.0;     // m/s at the bottom
  double throttle_on = 0.0;    // first metre with throttle >= 0.5 (the throttle is 0 from the braking on)
  double exit_length = 150.0;  // m from the flat bottom back to cruise speed
  bool part_throttle_to_line = false;  // the throttle stays at 0.4 from the apex to the end of the lap

  double release() const { return brake_start + brake_length; }
};

// A speed dip without brake: the driver lifts to 0.3 throttle and is back above 0.5 at
// apex + kLiftThrottleBack.
struct LiftCorner {
  double apex = 0.0;               // middle of the 1.8 m flat bottom
  double depth = 5.0;              // m/s below cruise speed
  double fall_length = 60.0;       // m over which the speed falls to the bottom
  double recovery_length = 150.0;  // m from the bottom back to cruise speed
};
inline constexpr double kLiftThrottleBack = 10.0;

struct Track {
  float length = 0.0f;  // m, as the frames carry it
  double cruise_speed = 50.0;
  std::vector<BrakingCorner> braking;
  std::vector<LiftCorner> lifts;
};

// How one lap drives a braking corner differently from the track's plan.
struct CornerChange {
  size_t corner = 0;              // index in Track::braking
  double brake_shift = 0.0;       // m; brake start and release move together (positive: later)
  double min_speed_change = 0.0;  // m/s
  double throttle_shift = 0.0;    // m (positive: later)
};

// A stretch of the lap with no frames: the car drives on, the recording misses it.
struct Hole {
  double at = 0.0;       // m: the last frame before the hole is the first one at or past this
  double seconds = 1.0;  // from that frame to the next one; a whole number of 60 Hz frames
};

struct LapPlan {
  std::vector<CornerChange> changes;
  std::optional<double> pit_from;  // on pit road from here ...
  double pit_to = 0.0;             // ... to here (m)
  std::optional<double> incident_at;  // the player's incident count goes up by 1 here
  std::optional<Hole> hole;
};

struct SessionPlan {
  Track track;
  std::vector<LapPlan> laps;  // lap numbers first_lap, first_lap + 1, ...
  int32_t first_lap = 1;
  double start_distance = 0.0;  // m where the first lap begins; 30 or more makes it an out lap
  // Session time of the first frame, in whole seconds, so that a hole of whole seconds is exact
  // between frames of one binade ([1024, 2048) s holds a session of 17 minutes).
  double start_time = 1100.0;
  // Frames of the lap after the last planned one, so that the last planned lap is closed.
  double closing_seconds = 1.0;
  // When the simulator's last-lap time shows the lap just finished: 0 on the first frame of the
  // next lap, otherwise this many seconds after the line (before that it shows the lap before,
  // and nothing before the first lap ends).
  double lap_time_delay = 0.0;
  uint32_t seed = 1;
  double speed_noise = 0.2;      // m/s at most, below the profile
  double throttle_noise = 0.03;  // at most, below the profile
};

// One planned lap as generated.
struct LapTruth {
  int32_t lap = 0;
  // Estimated valid: it starts within 30 m of the line and has no pit road, no incident and no
  // hole longer than a second.
  bool valid = false;
  double lap_time = 0.0;  // s, line to line (an out lap: first frame to the line)
  // The lap time a recorder should report. Line to line for a lap with a frame before its line:
  // the car runs at cruise speed around the line, so interpolating the crossings between frames
  // is exact. The first lap has none: the simulator's figure when it shows it on the first frame
  // of the next lap, otherwise the last frame's session time minus the first's.
  float recorded_lap_time = 0.0f;
  double first_frame_time = 0.0;
  double last_frame_time = 0.0;
  std::vector<BrakingCorner> braking;  // as driven on this lap
  std::vector<LiftCorner> lifts;
  // Elapsed time since the line at each whole metre 0 .. floor(length) - 1, from the generator's
  // own timing (for an out lap: as if it had started at the line).
  std::vector<float> time_at_metre;

  // Elapsed time from metre `from` to metre `to`.
  double span(size_t from, size_t to) const {
    return static_cast<double>(time_at_metre[to]) - static_cast<double>(time_at_metre[from]);
  }
};

struct SyntheticLaps {
  std::vector<sim::SimFrame> frames;
  std::vector<LapTruth> laps;  // one per planned lap
};

SyntheticLaps generate_laps(const SessionPlan& plan);

}  // namespace revaz::test
