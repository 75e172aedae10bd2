// The simulator's channels bound by name in one layout. Every layout event binds all groups anew;
// a channel the layout does not have stays absent and reads as nothing, so its frame field simply
// stays empty. Bindings hold no reference to the layout: they serve any sample of it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sdk/layout.h"
#include "sdk/var_ref.h"
#include "sim/player_records.h"

namespace revaz::sim {

using sdk::VarRef;

// Session and environment channels. Without SessionTime and SessionNum no frame is built.
struct CoreBindings {
  VarRef session_time, session_num, session_state, session_flags, session_time_remain, session_laps_remain_ex,
      session_time_of_day, player_car_idx, cam_car_idx, cam_camera_state,
      track_temp,  // TrackTempCrew, else TrackTemp
      air_temp, wind_vel, wind_dir, track_wetness, relative_humidity, precipitation, frame_rate, cpu_usage_fg,
      cpu_usage_bg, gpu_usage, is_garage_visible;
};

// The per-car arrays, indexed by CarIdx. The first eleven are required: without any of them the
// frame carries no car entries.
struct CarBindings {
  VarRef lap, lap_completed, lap_dist_pct, position, class_position, est_time, f2_time, last_lap_time,
      best_lap_time, on_pit_road, track_surface;
  VarRef tire_compound, gear, rpm, steer, session_flags;
};

// One tyre: temperatures, carcass temperatures and wear (left, middle, right), then pressures.
struct TyreBindings {
  std::array<VarRef, 3> temp, temp_carcass, wear;
  VarRef pressure, cold_pressure;
};

// One delta-time group: the delta, its rate of change and its validity flag.
struct LapDeltaBindings {
  VarRef value, dd, ok;
};

// First, shift, last and blink RPM.
using ShiftLightBindings = std::array<VarRef, 4>;

struct PitServiceBindings {
  VarRef on_pit_road, engine_warnings, in_pit_stall, service_status, pitstop_active, repair_left,
      opt_repair_left, service_flags;
  VarRef fuel;  // bound only when the channel's unit is litres
  std::array<VarRef, kTyreCount> tire_pressures;
  VarRef tire_compound;
  std::array<VarRef, kTireSetCounterCount> sets_available, sets_used;
  VarRef lap_dist_pct;
};

struct PlayerBindings {
  VarRef lap_completed, throttle, brake, clutch, steering_wheel_angle, steering_wheel_angle_max, gear, speed, rpm,
      brake_abs_active, lap, lap_dist, lap_dist_pct, lap_current_lap_time, lap_last_lap_time, lap_best_lap_time,
      lap_delta_to_best_lap, lap_delta_to_best_lap_ok, fuel_level, fuel_level_pct, fuel_use_per_hour,
      my_incident_count, team_incident_count, car_left_right, is_on_track, is_in_garage, on_pit_road;
  std::array<TyreBindings, kTyreCount> tyres;
  VarRef yaw_rate, lat_accel, long_accel;
  ShiftLightBindings shift_lights;
  VarRef traction_control, abs, brake_bias, yaw_north;
  PitServiceBindings pit;
  std::array<LapDeltaBindings, kLapDeltaCount> lap_deltas;
  VarRef oil_temp, water_temp, traction_control_2, engine_power, fuel_mixture, engine_warnings;
};

struct ChannelBindings {
  std::optional<CoreBindings> core;  // absent: no frames until a layout provides both required channels
  std::optional<CarBindings> cars;   // absent: frames without car entries
  PlayerBindings player;             // meaningful only while `core` is present
};

// Resolves every channel of every group by exact name.
ChannelBindings bind_channels(const sdk::Layout& layout);

// The groups on their own, as the layout binding runs them.
std::optional<CoreBindings> bind_core_channels(const sdk::Layout& layout);
std::optional<CarBindings> bind_car_channels(const sdk::Layout& layout);
PlayerBindings bind_player_channels(const sdk::Layout& layout);
TyreBindings bind_tyre_vars(const sdk::Layout& layout, std::string_view corner);
PitServiceBindings bind_pit_service_channels(const sdk::Layout& layout);
std::array<LapDeltaBindings, kLapDeltaCount> bind_lap_delta_channels(const sdk::Layout& layout);

}  // namespace revaz::sim
