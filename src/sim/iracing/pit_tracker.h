// PitTracker: counts each car's pit-road entries across frames and remembers its completed-lap
// count when it last entered. A car is never counted on the first frame that sees it, even when
// it is already on pit road. Cleared when the session changes and on a disconnection.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace revaz::sim {

struct CarPitState {
  std::optional<int32_t> last_pit_lap;
  uint16_t pit_entries = 0;  // wraps from 65535 to 0
  bool seen = false;
  bool was_on_pit_road = false;
};

class PitTracker {
 public:
  // Car indices the tracker keeps. The simulator has 64 cars; a layout that claims more car
  // slots than this cannot make the tracker grow: such cars are simply not tracked.
  static constexpr uint32_t kMaxCars = 256;

  // Updates the car's record with this frame's pit-road state and returns it; nullptr for a car
  // index the tracker does not keep.
  const CarPitState* update(uint32_t car_idx, bool on_pit_road, int32_t laps_completed);

  void clear() { size_ = 0; }
  // Records held: one for every car index up to the highest seen.
  uint32_t size() const { return size_; }

 private:
  std::array<CarPitState, kMaxCars> cars_{};
  uint32_t size_ = 0;
};

}  // namespace revaz::sim
