// PitTracker: counts each car's pit-road entries across frames and remembers its completed-lap
// count when it last entered. A car is never counted on the first frame that sees it, even when
// it is already on pit road. Cleared when the session changes and on a disconnection.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace revaz::sim {

struct CarPitState {
  std::optional<int32_t> last_pit_lap;
  uint16_t pit_entries = 0;  // wraps from 65535 to 0
  bool seen = false;
  bool was_on_pit_road = false;
};

class PitTracker {
 public:
  // Updates the car's record with this frame's pit-road state and returns it. The records grow to
  // reach car_idx; callers only pass indices of the layout's per-car slots, which bounds them.
  // Clearing keeps the storage, so a session change allocates nothing.
  const CarPitState& update(uint32_t car_idx, bool on_pit_road, int32_t laps_completed);

  void clear() { cars_.clear(); }
  // Records held: one for every car index up to the highest seen.
  size_t size() const { return cars_.size(); }

 private:
  std::vector<CarPitState> cars_;
};

}  // namespace revaz::sim
