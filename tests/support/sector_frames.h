// Hand-built frames for the sector processor: a session on a short track and the player lapping
// it in steps the test chooses, so that every sample lands where the test wants it. With steps of
// whole metres that divide the sector lines' distances and times that are binary fractions of a
// second, every line is crossed exactly on a frame and every sector time is exact.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/sim_frame.h"

namespace revaz::test {

// The player's car index in every session built here.
inline constexpr uint32_t kSectorPlayerIdx = 3;

// One frame of a session: track "okayama" / "full" (id 166), `length` metres long, with these
// sector starts; the player's car "mx5 mx52016" (car id 67) at index 3, listed in the car table
// unless `car_table` is false; the player on track, not on pit road, with no incidents.
sim::SimFrame sector_session_frame(float length, std::vector<float> starts, bool car_table = true);

// The player lapping a track of `lap_length` metres (the geometry; the frames carry whatever
// length their base holds). Every step moves the player, and its car-table entry when listed, on
// and advances the session time and the tick.
class PlayerLaps {
 public:
  PlayerLaps(sim::SimFrame base, double lap_length, int32_t lap, double metres, double session_time);

  // The frame at the present position. Changes made here stay in every later frame.
  sim::SimFrame& frame() { return frame_; }

  // `metres` further on, `seconds` later, at the speed that makes.
  const sim::SimFrame& step(double metres, double seconds);

  // Steps of `metres` in `seconds` until the player is at or past `metres_into_lap` of lap `lap`,
  // handing every frame to `each`.
  void drive_to(int32_t lap, double metres_into_lap, double metres, double seconds,
                const std::function<void(const sim::SimFrame&)>& each);

  int32_t lap() const { return lap_; }
  double metres() const { return metres_; }

 private:
  void place();

  sim::SimFrame frame_;
  double length_;
  int32_t lap_;
  double metres_;
};

}  // namespace revaz::test
