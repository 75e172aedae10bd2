/*
 * Resolves the simulator's telemetry variable names in a Layout into groups of VarRefs: session
 * basics, per-car arrays, and the player's car with its tyres, pit service and lap deltas. Many
 * names are built by joining parts such as corner codes, side letters, stems and suffixes. A
 * missing optional channel becomes an absent VarRef, which the readers turn into no value. A
 * missing required channel makes its whole group nullopt instead, and bind_channels binds nothing
 * else when the core group fails. Each function reads only the layout it is given and keeps no
 * state between calls.
 */
#include "sim/iracing/channel_bindings.h"

#include <string>
#include <string_view>

namespace revaz::sim {

namespace {

// This order sets the index of each corner in the tyres and tire_pressures arrays.
constexpr std::array<std::string_view, kTyreCount> kCorners{"LF", "RF", "LR", "RR"};
// Side letters give indices 0, 1 and 2 of each tyre triplet.
constexpr std::array<std::string_view, 3> kSides{"L", "M", "R"};
// Index i of the lap-delta bindings follows this order.
constexpr std::array<std::string_view, kLapDeltaCount> kLapDeltaNames{"Best", "Optimal", "SessionBest",
                                                                      "SessionOptimal"};
// Each stem receives "Available" or "Used", for example "TireSetsAvailable" or "LFTiresUsed".
constexpr std::array<std::string_view, kTireSetCounterCount> kTireSetNames{
    "TireSets", "FrontTireSets", "RearTireSets", "LeftTireSets", "RightTireSets",
    "LFTires",  "RFTires",       "LRTires",      "RRTires"};

// The name made of the parts, resolved.
VarRef bind_name(const sdk::Layout& layout, std::initializer_list<std::string_view> parts) {
  // Parts are joined without a separator: {"LF", "temp", "L"} gives "LFtempL".
  std::string name;
  for (std::string_view part : parts) name += part;
  return layout.var_ref(name);
}

std::array<VarRef, 3> bind_tyre_var_triplet(const sdk::Layout& layout, std::string_view corner,
                                            std::string_view stem) {
  std::array<VarRef, 3> out;
  // Example: corner "RR" and stem "wear" give "RRwearL", "RRwearM" and "RRwearR" at indices 0, 1
  // and 2.
  for (size_t i = 0; i < kSides.size(); ++i) out[i] = bind_name(layout, {corner, stem, kSides[i]});
  return out;
}

VarRef bind_shift_light_var(const sdk::Layout& layout, std::string_view which) {
  // Example: "Shift" gives "PlayerCarSLShiftRPM".
  return bind_name(layout, {"PlayerCarSL", which, "RPM"});
}

VarRef bind_pit_pressure_var(const sdk::Layout& layout, std::string_view corner) {
  // Example: "LF" gives "PitSvLFP".
  return bind_name(layout, {"PitSv", corner, "P"});
}

std::array<VarRef, kTireSetCounterCount> bind_tire_sets_available(const sdk::Layout& layout) {
  std::array<VarRef, kTireSetCounterCount> out;
  // Index i in both the available and the used arrays refers to the same stem in kTireSetNames.
  for (size_t i = 0; i < kTireSetNames.size(); ++i) out[i] = bind_name(layout, {kTireSetNames[i], "Available"});
  return out;
}

std::array<VarRef, kTireSetCounterCount> bind_tire_sets_used(const sdk::Layout& layout) {
  std::array<VarRef, kTireSetCounterCount> out;
  for (size_t i = 0; i < kTireSetNames.size(); ++i) out[i] = bind_name(layout, {kTireSetNames[i], "Used"});
  return out;
}

VarRef bind_lap_delta_var(const sdk::Layout& layout, std::string_view name, std::string_view suffix) {
  // An empty suffix binds the value itself, for example "LapDeltaToBestLap"; "_DD" and "_OK" bind
  // its companion channels.
  return bind_name(layout, {"LapDeltaTo", name, "Lap", suffix});
}

// A fuel amount in any other unit (kg, kWh, "l or kWh") must never be taken for litres.
VarRef bind_fuel_in_litres(const sdk::Layout& layout) {
  const sdk::VarHeader* var = layout.find("PitSvFuel");
  // Only an exact "l" or "L" counts as litres; a missing descriptor also yields absent.
  if (var == nullptr || (var->unit != "l" && var->unit != "L")) return VarRef::absent();
  return layout.var_ref("PitSvFuel");
}

}  // namespace

std::optional<CoreBindings> bind_core_channels(const sdk::Layout& layout) {
  CoreBindings b;
  b.session_time = layout.var_ref("SessionTime");
  // SessionTime and SessionNum are the two required core channels; without either, no core group
  // is produced.
  if (b.session_time.is_absent()) return std::nullopt;
  b.session_num = layout.var_ref("SessionNum");
  if (b.session_num.is_absent()) return std::nullopt;
  b.session_state = layout.var_ref("SessionState");
  b.session_flags = layout.var_ref("SessionFlags");
  b.session_time_remain = layout.var_ref("SessionTimeRemain");
  b.session_laps_remain_ex = layout.var_ref("SessionLapsRemainEx");
  b.session_time_of_day = layout.var_ref("SessionTimeOfDay");
  b.player_car_idx = layout.var_ref("PlayerCarIdx");
  b.cam_car_idx = layout.var_ref("CamCarIdx");
  b.cam_camera_state = layout.var_ref("CamCameraState");
  // TrackTempCrew takes priority whenever the layout lists it, and TrackTemp is used only when it
  // does not.
  b.track_temp = layout.find("TrackTempCrew") != nullptr ? layout.var_ref("TrackTempCrew") : layout.var_ref("TrackTemp");
  b.air_temp = layout.var_ref("AirTemp");
  b.wind_vel = layout.var_ref("WindVel");
  b.wind_dir = layout.var_ref("WindDir");
  b.track_wetness = layout.var_ref("TrackWetness");
  b.relative_humidity = layout.var_ref("RelativeHumidity");
  b.precipitation = layout.var_ref("Precipitation");
  b.frame_rate = layout.var_ref("FrameRate");
  b.cpu_usage_fg = layout.var_ref("CpuUsageFG");
  b.cpu_usage_bg = layout.var_ref("CpuUsageBG");
  b.gpu_usage = layout.var_ref("GpuUsage");
  b.is_garage_visible = layout.var_ref("IsGarageVisible");
  return b;
}

std::optional<CarBindings> bind_car_channels(const sdk::Layout& layout) {
  CarBindings b;
  // Pairs each field with its name so that one loop can fill the fields in place and stop at the
  // first gap.
  const std::pair<VarRef*, std::string_view> required[] = {
      {&b.lap, "CarIdxLap"},
      {&b.lap_completed, "CarIdxLapCompleted"},
      {&b.lap_dist_pct, "CarIdxLapDistPct"},
      {&b.position, "CarIdxPosition"},
      {&b.class_position, "CarIdxClassPosition"},
      {&b.est_time, "CarIdxEstTime"},
      {&b.f2_time, "CarIdxF2Time"},
      {&b.last_lap_time, "CarIdxLastLapTime"},
      {&b.best_lap_time, "CarIdxBestLapTime"},
      {&b.on_pit_road, "CarIdxOnPitRoad"},
      {&b.track_surface, "CarIdxTrackSurface"},
  };
  for (const auto& [ref, name] : required) {
    *ref = layout.var_ref(name);
    // One absent required channel discards the partly filled group, so callers never see a car
    // group with gaps in these eleven fields.
    if (ref->is_absent()) return std::nullopt;
  }
  // These per-car channels are optional and may stay absent.
  b.tire_compound = layout.var_ref("CarIdxTireCompound");
  b.gear = layout.var_ref("CarIdxGear");
  b.rpm = layout.var_ref("CarIdxRPM");
  b.steer = layout.var_ref("CarIdxSteer");
  b.session_flags = layout.var_ref("CarIdxSessionFlags");
  return b;
}

TyreBindings bind_tyre_vars(const sdk::Layout& layout, std::string_view corner) {
  TyreBindings b;
  b.temp = bind_tyre_var_triplet(layout, corner, "temp");
  b.temp_carcass = bind_tyre_var_triplet(layout, corner, "tempC");
  b.wear = bind_tyre_var_triplet(layout, corner, "wear");
  // Example: "LF" gives "LFpressure" and "LFcoldPressure".
  b.pressure = bind_name(layout, {corner, "pressure"});
  b.cold_pressure = bind_name(layout, {corner, "coldPressure"});
  return b;
}

PitServiceBindings bind_pit_service_channels(const sdk::Layout& layout) {
  PitServiceBindings b;
  b.on_pit_road = layout.var_ref("OnPitRoad");
  b.engine_warnings = layout.var_ref("EngineWarnings");
  b.in_pit_stall = layout.var_ref("PlayerCarInPitStall");
  b.service_status = layout.var_ref("PlayerCarPitSvStatus");
  b.pitstop_active = layout.var_ref("PitstopActive");
  b.repair_left = layout.var_ref("PitRepairLeft");
  b.opt_repair_left = layout.var_ref("PitOptRepairLeft");
  b.service_flags = layout.var_ref("PitSvFlags");
  b.fuel = bind_fuel_in_litres(layout);
  // Pressure bindings follow kCorners order: LF, RF, LR, RR.
  for (size_t i = 0; i < kCorners.size(); ++i) b.tire_pressures[i] = bind_pit_pressure_var(layout, kCorners[i]);
  b.tire_compound = layout.var_ref("PitSvTireCompound");
  b.sets_available = bind_tire_sets_available(layout);
  b.sets_used = bind_tire_sets_used(layout);
  b.lap_dist_pct = layout.var_ref("LapDistPct");
  return b;
}

std::array<LapDeltaBindings, kLapDeltaCount> bind_lap_delta_channels(const sdk::Layout& layout) {
  std::array<LapDeltaBindings, kLapDeltaCount> out;
  for (size_t i = 0; i < kLapDeltaNames.size(); ++i) {
    out[i].value = bind_lap_delta_var(layout, kLapDeltaNames[i], "");
    // The same name stem binds all three members of each entry.
    out[i].dd = bind_lap_delta_var(layout, kLapDeltaNames[i], "_DD");
    out[i].ok = bind_lap_delta_var(layout, kLapDeltaNames[i], "_OK");
  }
  return out;
}

PlayerBindings bind_player_channels(const sdk::Layout& layout) {
  PlayerBindings b;
  b.lap_completed = layout.var_ref("LapCompleted");
  b.throttle = layout.var_ref("Throttle");
  b.brake = layout.var_ref("Brake");
  b.clutch = layout.var_ref("Clutch");
  b.steering_wheel_angle = layout.var_ref("SteeringWheelAngle");
  b.steering_wheel_angle_max = layout.var_ref("SteeringWheelAngleMax");
  b.gear = layout.var_ref("Gear");
  b.speed = layout.var_ref("Speed");
  b.rpm = layout.var_ref("RPM");
  b.brake_abs_active = layout.var_ref("BrakeABSactive");
  b.lap = layout.var_ref("Lap");
  b.lap_dist = layout.var_ref("LapDist");
  b.lap_dist_pct = layout.var_ref("LapDistPct");
  b.lap_current_lap_time = layout.var_ref("LapCurrentLapTime");
  b.lap_last_lap_time = layout.var_ref("LapLastLapTime");
  b.lap_best_lap_time = layout.var_ref("LapBestLapTime");
  b.lap_delta_to_best_lap = layout.var_ref("LapDeltaToBestLap");
  b.lap_delta_to_best_lap_ok = layout.var_ref("LapDeltaToBestLap_OK");
  b.fuel_level = layout.var_ref("FuelLevel");
  b.fuel_level_pct = layout.var_ref("FuelLevelPct");
  b.fuel_use_per_hour = layout.var_ref("FuelUsePerHour");
  b.my_incident_count = layout.var_ref("PlayerCarMyIncidentCount");
  b.team_incident_count = layout.var_ref("PlayerCarTeamIncidentCount");
  b.car_left_right = layout.var_ref("CarLeftRight");
  b.is_on_track = layout.var_ref("IsOnTrack");
  b.is_in_garage = layout.var_ref("IsInGarage");
  b.on_pit_road = layout.var_ref("OnPitRoad");
  // Each tyre binding in b.tyres follows kCorners order.
  for (size_t i = 0; i < kCorners.size(); ++i) b.tyres[i] = bind_tyre_vars(layout, kCorners[i]);
  b.yaw_rate = layout.var_ref("YawRate");
  b.lat_accel = layout.var_ref("LatAccel");
  b.long_accel = layout.var_ref("LongAccel");
  // The four entries are, in order, First, Shift, Last and Blink.
  b.shift_lights = {bind_shift_light_var(layout, "First"), bind_shift_light_var(layout, "Shift"),
                    bind_shift_light_var(layout, "Last"), bind_shift_light_var(layout, "Blink")};
  b.traction_control = layout.var_ref("dcTractionControl");
  b.abs = layout.var_ref("dcABS");
  b.brake_bias = layout.var_ref("dcBrakeBias");
  b.yaw_north = layout.var_ref("YawNorth");
  // The pit group has no required channels, so it is always produced, possibly all absent.
  b.pit = bind_pit_service_channels(layout);
  b.lap_deltas = bind_lap_delta_channels(layout);
  b.oil_temp = layout.var_ref("OilTemp");
  b.water_temp = layout.var_ref("WaterTemp");
  b.traction_control_2 = layout.var_ref("dcTractionControl2");
  b.engine_power = layout.var_ref("dcEnginePower");
  b.fuel_mixture = layout.var_ref("dcFuelMixture");
  b.engine_warnings = layout.var_ref("EngineWarnings");
  return b;
}

ChannelBindings bind_channels(const sdk::Layout& layout) {
  ChannelBindings out;
  out.core = bind_core_channels(layout);
  if (!out.core) return out;  // the other groups mean nothing without the two required channels
  // Cars may come back nullopt while the player group, which has no required channels, is still
  // bound.
  out.cars = bind_car_channels(layout);
  out.player = bind_player_channels(layout);
  return out;
}

}  // namespace revaz::sim
