// Hand-built frames for the sector processor: a session on a short track and the player lapping
// it in steps the test chooses, so that every sample lands where the test wants it. With steps of
// whole metres that divide the sector lines' distances and times that are binary fractions of a
// second, every line is crossed exactly on a frame and every sector time is exact.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/sectors/sector_processor.h"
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

 private:
  void place();

  sim::SimFrame frame_;
  double length_;
  int32_t lap_;
  double metres_;
};

// The session most sector tests lap: 1000 m with lines at 0, 0.25 and 0.6 of it.
inline constexpr float kLength = 1000.0f;
inline const std::vector<float> kStarts = {0.0f, 0.25f, 0.6f};
// 5 m per frame puts a frame on every line (250, 600 and 1000 m); 0.125 s per frame (40 m/s)
// keeps every crossing moment, and so every sector time, exact.
inline constexpr double kStep = 5.0;
inline constexpr double kTick = 0.125;
inline const std::vector<double> kLapSectors = {6.25, 8.75, 10.0};  // a lap at that pace
inline constexpr double kAbsent = -1.0;                              // an untimed sector in times_of

// A frame of that session (sector_session_frame with kLength and kStarts).
sim::SimFrame session(bool car_table = true);

// Every frame handed to the processor.
std::function<void(const sim::SimFrame&)> into(analysis::SectorProcessor& p);

// The player on at `seconds` per 5 m until `metres` into `lap`, every frame to the processor.
void drive(analysis::SectorProcessor& p, PlayerLaps& laps, int32_t lap, double metres, double seconds = kTick);

// The time of every mark, kAbsent for a sector without one.
std::vector<double> times_of(const std::vector<std::optional<analysis::SectorMark>>& marks);

}  // namespace revaz::test
