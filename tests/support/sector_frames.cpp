/*
 * Builds a fixed session frame, and PlayerLaps, which owns one frame and updates it in place on
 * every step: position, lap, session time, tick and speed. into and drive pass each updated frame
 * to a SectorProcessor, and times_of turns sector marks into plain times for comparison.
 */
#include "support/sector_frames.h"

#include <stdexcept>
#include <utility>

namespace revaz::test {

sim::SimFrame sector_session_frame(float length, std::vector<float> starts, bool car_table) {
  sim::SimFrame f;
  f.session_num = 0;
  f.tick = 0;
  f.session_time = 0.0;
  f.track_name = "okayama";
  f.track_config_name = "full";
  f.track_id = 166;
  f.track_length_m = length;
  f.sector_starts = std::move(starts);
  f.player_car_idx = kSectorPlayerIdx;
  f.player_car = sim::PlayerCar{};
  f.player_car->car_path = "mx5 mx52016";
  f.player_car->car_id = 67;
  if (car_table) {
    sim::CarEntry& car = f.cars.emplace_back();
    car.car_idx = kSectorPlayerIdx;
    car.car = *f.player_car;
    car.track_surface = 4;
  }
  sim::PlayerTelemetry& p = f.player.emplace();
  p.on_track = true;
  p.gear = 3;
  p.throttle = 1.0f;
  return f;
}

PlayerLaps::PlayerLaps(sim::SimFrame base, double lap_length, int32_t lap, double metres, double session_time)
    : frame_(std::move(base)), length_(lap_length), lap_(lap), metres_(metres) {
  // A frame without player telemetry is rejected here because place() writes into it.
  if (!frame_.player) throw std::invalid_argument("the frame needs the player's telemetry");
  frame_.session_time = session_time;
  place();
}

const sim::SimFrame& PlayerLaps::step(double metres, double seconds) {
  metres_ += metres;
  // The distance wraps one lap length at a time. For example, on a 1000 m lap a 5 m step from 995
  // m reaches 0 m of the next lap.
  while (metres_ >= length_) {
    metres_ -= length_;
    ++lap_;
  }
  frame_.session_time += seconds;
  ++frame_.tick;
  // The speed is derived from the step. For example, 5 m in 0.125 s gives 40 m/s.
  frame_.player->speed = static_cast<float>(metres / seconds);
  place();
  return frame_;
}

void PlayerLaps::drive_to(int32_t lap, double metres_into_lap, double metres, double seconds,
                          const std::function<void(const sim::SimFrame&)>& each) {
  while (lap_ < lap || (lap_ == lap && metres_ < metres_into_lap)) each(step(metres, seconds));
}

void PlayerLaps::place() {
  sim::PlayerTelemetry& p = *frame_.player;
  p.lap = lap_;
  p.lap_dist = static_cast<float>(metres_);
  p.lap_dist_pct = static_cast<float>(metres_ / length_);
  // The car table is updated only when the player's index is set, and only in the entries with
  // that index.
  if (!frame_.player_car_idx) return;
  for (sim::CarEntry& car : frame_.cars) {
    if (car.car_idx != *frame_.player_car_idx) continue;
    car.lap = lap_;
    car.lap_dist_pct = p.lap_dist_pct;
  }
}

sim::SimFrame session(bool car_table) { return sector_session_frame(kLength, kStarts, car_table); }

std::function<void(const sim::SimFrame&)> into(analysis::SectorProcessor& p) {
  // The lambda holds a reference, so the processor must outlive the returned function.
  return [&p](const sim::SimFrame& f) { p.update(f); };
}

void drive(analysis::SectorProcessor& p, PlayerLaps& laps, int32_t lap, double metres, double seconds) {
  laps.drive_to(lap, metres, kStep, seconds, into(p));
}

std::vector<double> times_of(const std::vector<std::optional<analysis::SectorMark>>& marks) {
  std::vector<double> out;
  // kAbsent marks a sector without a mark.
  for (const auto& m : marks) out.push_back(m ? m->time : kAbsent);
  return out;
}

}  // namespace revaz::test
