// SessionValues: everything of a frame that depends only on the session info (and on how many car
// slots the layout's per-car arrays have), worked out once when either changes instead of once per
// sample: the session part of the frame, each session's limits and words, the static part of
// every car entry and each car's result row in each session.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sdk/session/session_info.h"
#include "sim/sim_frame.h"

namespace revaz::sim {

// What a session of the Sessions list gives the frame while it is the current one.
struct SessionPartValues {
  int32_t session_num = 0;
  std::optional<int32_t> session_laps;
  std::optional<double> session_time_limit;
  std::optional<RubberState> rubber_state;
  std::optional<uint32_t> caution_flags;
  bool is_warmup = false;
  bool is_lone_qualify = false;
  SessionPhase session_phase = SessionPhase::Other;
};

// What a car's result row in one session gives its entry.
struct CarRowValues {
  std::optional<int32_t> incidents;
  RunningStatus running_status = RunningStatus::Unknown;
  ResultRowState result_state = ResultRowState::NoRow;
  float result_last_time = 0.0f;
  int32_t result_laps_complete = 0;
};

struct SessionValues {
  // The frame's fields that come from the session info alone; the per-sample fields of this
  // frame, its car list and its player part are left at their defaults.
  SimFrame frame;
  // Entries of `cars` with their session-info fields set; the per-sample fields are filled per frame.
  std::vector<CarEntry> cars;
  std::vector<SessionPartValues> sessions;
  // Row values of car k in session s at [s * cars.size() + k].
  std::vector<CarRowValues> car_rows;
  std::optional<uint32_t> driver_car_idx;  // DriverInfo.DriverCarIdx when >= 0
  std::optional<ShiftLights> shift_lights;  // DriverInfo's shift-light RPMs when they pass the check
  std::optional<float> pit_speed_limit;

  // Position in `sessions` of the first session with this number, if any.
  std::optional<size_t> session_index(int32_t session_num) const;
  const CarRowValues& car_row(std::optional<size_t> session, size_t car) const;

  // `car_slots`: the element count of CarIdxLapDistPct, or none when the per-car arrays are not
  // bound (then `cars` stays empty).
  static SessionValues compute(const sdk::SessionInfo& info, std::optional<uint64_t> car_slots);
};

PlayerCar player_car_from_driver(const sdk::Driver& driver);

// The first result row of the session for this car, converted; none without one.
std::optional<SessionResult> session_result_for_player(const sdk::Session& session, int32_t car_idx);
std::vector<SessionResult> collect_session_results(const std::vector<sdk::Session>& sessions, int32_t car_idx);

// The text cut after its first `max_chars` characters (UTF-8 code points).
std::string_view first_chars(std::string_view text, size_t max_chars);

}  // namespace revaz::sim
