/*
 * Updates one car's pit-road record per call, counting an entry on each change from off to on pit
 * road after the car's first sighting.
 */
#include "sim/iracing/pit_tracker.h"

namespace revaz::sim {

const CarPitState* PitTracker::update(uint32_t car_idx, bool on_pit_road, int32_t laps_completed) {
  if (car_idx >= kMaxCars) return nullptr;
  while (size_ <= car_idx) cars_[size_++] = CarPitState{};
  CarPitState& car = cars_[car_idx];
  if (car.seen && on_pit_road && !car.was_on_pit_road) {
    car.pit_entries = static_cast<uint16_t>(car.pit_entries + 1);
    car.last_pit_lap = laps_completed < 0 ? 0 : laps_completed;
  }
  car.seen = true;
  car.was_on_pit_road = on_pit_road;
  return &car;
}

}  // namespace revaz::sim
