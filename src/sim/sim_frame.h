// SimFrame: the simulator-neutral state after one telemetry sample: the session and its result
// rows, every car of the field, the player's car, inputs and status, and the simulator's load.
// Everything above the adapter reads the simulator only through these records.
//
// All records are plain values that own their texts and lists. Units: seconds, metres, metres per
// second, lap fractions. An optional field is absent when its source was unreadable or failed its
// rule; a plain field holds its documented default then.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/player_records.h"
#include "sim/session_enums.h"

namespace revaz::sim {

// The identity of one car.
struct PlayerCar {
  std::string car_path;
  std::string car_name;                       // CarScreenName, else CarScreenNameShort
  std::optional<std::string> car_short_name;  // trimmed; absent when blank
  int32_t car_id = 0;
  std::optional<float> red_line_rpm;  // only in SimFrame::player_car

  bool operator==(const PlayerCar&) const = default;
};

// One car class of the field.
struct CarClass {
  std::string name;
  std::optional<uint32_t> color;  // 24-bit RGB
  std::optional<float> est_lap_time;
  int32_t class_id = 0;

  bool operator==(const CarClass&) const = default;
};

// A camera group of the session.
struct CameraGroup {
  int32_t group_num = 0;
  std::string group_name;
  bool is_scenic = false;

  bool operator==(const CameraGroup&) const = default;
};

// The player's result row of one session. Class positions are stored counting from 1, like the
// overall positions.
struct SessionResult {
  std::optional<std::string> reason_out;  // at most 128 characters
  std::optional<int32_t> laps_complete;
  std::optional<int32_t> laps_led;
  std::optional<int32_t> incidents;
  std::optional<float> fastest_time;
  std::optional<int32_t> reason_out_id;
  std::optional<uint16_t> position;
  std::optional<uint16_t> class_position;
  std::optional<uint16_t> starting_position;
  std::optional<uint16_t> class_starting_position;
  int32_t session_num = 0;
  SessionPhase session_phase = SessionPhase::Other;

  bool operator==(const SessionResult&) const = default;
};

// One car of the field, identified across frames by `car_idx`.
struct CarEntry {
  std::string car_number;
  std::string abbrev_name;
  std::string initials;
  std::string user_name;
  std::optional<std::string> flair_name;
  std::optional<std::string> lic_string;
  std::optional<std::string> team_name;
  std::optional<int32_t> irating;
  int64_t user_id = 0;
  bool is_ai = false;
  PlayerCar car;
  std::optional<float> last_lap_time;
  std::optional<float> best_lap_time;
  std::optional<int32_t> last_pit_lap;
  std::optional<int32_t> tire_compound;
  uint32_t car_idx = 0;
  std::optional<int32_t> gear;
  std::optional<float> rpm;
  std::optional<float> steer;
  std::optional<int32_t> session_flags;  // bit set
  std::optional<int32_t> incidents;
  RunningStatus running_status = RunningStatus::Unknown;
  ResultRowState result_state = ResultRowState::NoRow;
  float result_last_time = 0.0f;        // meaningful unless result_state is NoRow
  int32_t result_laps_complete = 0;     // meaningful unless result_state is NoRow
  std::optional<uint16_t> position;
  std::optional<uint16_t> class_position;
  int32_t car_class_id = 0;
  int32_t lap = -1;
  int32_t lap_completed = -1;
  float lap_dist_pct = -1.0f;
  float est_time = 0.0f;
  float f2_time = 0.0f;
  uint16_t pit_entries = 0;
  bool is_pace_car = false;
  bool on_pit_road = false;
  uint8_t track_surface = 0;  // the simulator's surface plus 1 (1..4); 0 when not in the world

  // Off-world cars (track_surface 0) are in the garage, in the pit box between sessions or gone.
  bool in_world() const { return track_surface != 0; }

  bool operator==(const CarEntry&) const = default;
};

// The player's car: inputs, lap timing, tyres, pit service and status.
struct PlayerTelemetry {
  std::optional<float> steering_max;
  std::optional<float> lap_current_time;
  std::optional<float> lap_last_time;
  std::optional<float> lap_best_time;
  std::optional<float> delta_to_best;
  std::optional<float> fuel_level;
  std::optional<float> fuel_level_pct;
  std::optional<float> fuel_use_per_hour;
  std::array<TyreCorner, kTyreCount> tyres;
  std::optional<float> yaw_rate;
  std::optional<float> lat_accel;
  std::optional<float> long_accel;
  std::optional<int32_t> laps_completed;
  std::optional<ShiftLights> shift_lights;
  std::optional<float> traction_control;
  std::optional<float> abs_setting;
  std::optional<float> brake_bias;
  std::optional<float> heading;
  PitService pit;
  std::array<LapDelta, kLapDeltaCount> lap_deltas;
  std::optional<float> oil_temp;
  std::optional<float> water_temp;
  std::optional<float> yaw_north;
  std::optional<float> traction_control_2;
  std::optional<float> engine_power;
  std::optional<float> fuel_mixture;
  std::optional<int32_t> engine_warnings;  // bit set
  float throttle = 0.0f;  // 0..1
  float brake = 0.0f;     // 0..1
  float clutch = 0.0f;    // 0..1, 1 = pedal fully down (the simulator reports the opposite)
  float steering = 0.0f;
  int32_t gear = 0;
  float speed = 0.0f;
  float rpm = 0.0f;
  int32_t lap = 0;
  float lap_dist = 0.0f;
  float lap_dist_pct = 0.0f;
  int32_t my_incidents = 0;
  int32_t team_incidents = 0;
  bool abs_active = false;
  bool on_track = false;
  bool in_garage = false;
  bool on_pit_road = false;
  bool abs_present = false;
  uint8_t car_left_right = 0;

  bool operator==(const PlayerTelemetry&) const = default;
};

// The simulator's own load; fractions are limited to at most 1.
struct SystemLoad {
  std::optional<float> frame_rate;
  std::optional<float> cpu_fg;
  std::optional<float> cpu_bg;
  std::optional<float> gpu;

  bool operator==(const SystemLoad&) const = default;
};

struct SimFrame {
  std::optional<double> session_time_remaining;
  std::optional<double> session_time_limit;
  std::optional<int64_t> user_id;
  std::optional<uint64_t> session_id;
  std::optional<uint64_t> subsession_id;
  std::vector<SessionResult> results;
  std::optional<int32_t> season_id;
  std::optional<int32_t> season_year;
  std::optional<int32_t> season_quarter;
  std::optional<int32_t> race_week;
  std::optional<int32_t> player_irating;
  bool official_no_ai = false;
  SessionKind session_kind = SessionKind::Other;
  TrackCategory track_category = TrackCategory::Other;
  std::string track_name;
  std::string track_display_name;
  std::string track_config_name;
  int32_t track_id = 0;
  std::vector<CarClass> car_classes;
  std::vector<float> sector_starts;  // lap fractions, unchecked
  std::vector<CameraGroup> camera_groups;
  std::optional<float> track_length_m;  // unchecked
  std::optional<int32_t> session_laps;
  std::optional<int32_t> laps_remaining;
  std::optional<float> time_of_day;
  std::optional<int32_t> incident_limit;
  std::optional<uint32_t> caution_flags;
  std::optional<float> track_temp;
  std::optional<float> air_temp;
  std::optional<float> wind_speed;
  std::optional<float> wind_dir;
  std::optional<int32_t> track_wetness;
  std::optional<float> relative_humidity;
  std::optional<float> precipitation;
  std::optional<RubberState> rubber_state;
  int32_t session_num = 0;
  int32_t session_flags = 0;  // bit set
  bool is_warmup = false;
  bool is_lone_qualify = false;
  SessionPhase session_phase = SessionPhase::Other;
  uint8_t session_state = 0;
  std::optional<uint32_t> player_car_idx;  // a CarIdx, not a position in `cars`
  std::optional<uint32_t> focus_car_idx;   // a CarIdx, not a position in `cars`
  std::vector<CarEntry> cars;              // in the order of the session's driver list
  std::optional<PlayerCar> player_car;
  std::optional<int32_t> camera_state;  // bit set
  std::optional<PlayerTelemetry> player;
  std::optional<SystemLoad> system;
  double session_time = 0.0;
  uint32_t tick = 0;
  bool is_replay = false;
  std::optional<bool> garage_visible;

  bool operator==(const SimFrame&) const = default;
};

// A copy of every field but the car list, which stays empty: for consumers that follow the
// player alone and must not pay for every car's record.
SimFrame copy_without_cars(const SimFrame& frame);

}  // namespace revaz::sim
