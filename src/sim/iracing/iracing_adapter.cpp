/*
 * Turns each stream event into at most one SimFrame, which is rebuilt in place in frame_ for every
 * sample it can interpret. Layout and session-info events only replace bindings_ or session_info_
 * and mark values_ stale. The next frame event then recomputes SessionValues once and copies its
 * session-info fields and car list into frame_. Each frame runs fill_cars, choose_focus and
 * fill_player in that order: the focus choice reads the car entries just written, and the player
 * block is read only when the focus allows it. The pit tracker and the last session number carry
 * state between samples and are reset on a session change or a disconnection.
 */
#include "sim/iracing/iracing_adapter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/iracing/float_rules.h"
#include "sim/iracing/player_readers.h"

namespace revaz::sim {

namespace {

// Exclusive upper bound for SessionTimeRemain. A value of a week or more, a negative value or NaN
// leaves the field absent.
constexpr double kOneWeekSeconds = 604800.0;
// Largest accepted SessionLapsRemainEx; outside 0..32766 the field is absent.
constexpr int32_t kMaxLapsRemaining = 32766;
// SessionState values 0..6 are copied; any other value or an unreadable channel gives 0.
constexpr int32_t kMaxSessionState = 6;
// CarLeftRight values 0..6 are copied; otherwise the player's field keeps its default.
constexpr int32_t kMaxCarLeftRight = 6;

// The simulator's surface (-1 not in the world, 0..3 on it) shifted so that 0 means "not in the
// world" whatever the channel holds.
uint8_t track_surface_from(std::optional<int32_t> value) {
  // Example: -1 or an unreadable channel gives 0, 0 gives 1 and 3 gives 4; values above 3 also
  // give 0.
  if (!value || *value < 0 || *value > 3) return 0;
  return static_cast<uint8_t>(*value + 1);
}

// A fraction of the simulator's load, limited to at most 1.
std::optional<float> load_fraction(std::optional<float> x) {
  // NaN, infinities and negatives give none; after that 1.3 becomes 1.0 and 0.4 stays 0.4.
  x = if_finite_not_negative(x);
  if (x) *x = std::min(*x, 1.0f);
  return x;
}

std::optional<uint32_t> car_idx_from(std::optional<int32_t> value) {
  // A negative index such as -1 gives none, so callers can fall back on another source.
  if (!value || *value < 0) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

// fill_cars stores an unreadable lap distance as -1, so a car with an unreadable lap distance can
// never become the focus.
bool on_track_for_focus(const CarEntry& e) { return e.in_world() && e.lap_dist_pct >= 0.0f; }

}  // namespace

const SimFrame* IracingAdapter::on_event(const recording::StreamEvent& event) {
  using recording::StreamEvent;
  // A frame event returns whatever build_frame gives, possibly nullptr. Every other event falls
  // through to the final nullptr.
  if (const auto* frame = event.get_if<StreamEvent::Frame>()) return build_frame(frame->tick, frame->sample.bytes());
  if (const auto* layout = event.get_if<StreamEvent::Layout>()) {
    // A layout event that carries no layout is ignored, and the old bindings stay.
    if (layout->layout) bind(*layout->layout);
  } else if (const auto* info = event.get_if<StreamEvent::SessionInfo>()) {
    // Likewise, a session-info event without text changes nothing.
    if (info->text) on_session_text(*info->text);
  } else if (event.get_if<StreamEvent::Disconnected>() != nullptr) {
    on_disconnected();
  }
  return nullptr;
}

void IracingAdapter::bind(const sdk::Layout& layout) {
  // Every group is replaced at once, so a channel missing from the new layout stops being read
  // even if the old layout had it.
  bindings_ = bind_channels(layout);
  values_stale_ = true;  // the cars that get entries depend on the per-car arrays' length
}

void IracingAdapter::on_session_text(const std::string& text) {
  auto parsed = sdk::parse_session_info(text);
  // A parse failure only bumps the counter. session_info_ and values_ keep their previous content,
  // so frames go on with the older info.
  if (!parsed) {
    ++rejected_session_infos_;
    return;
  }
  session_info_ = std::move(*parsed);
  values_stale_ = true;
}

// Bindings and session info survive a disconnection. Resetting last_session_num_ makes the next
// readable SessionNum count as new.
void IracingAdapter::on_disconnected() {
  // frame() returns nullptr from here until the next frame is built.
  has_frame_ = false;
  last_session_num_.reset();
  pit_tracker_.clear();
}

// Only build_frame calls this, and only after checking session_info_, so the dereference below has
// a value.
void IracingAdapter::refresh_session_values() {
  std::optional<uint64_t> car_slots;
  // The length of the per-car lap-distance array counts the car slots, and drivers at or past it
  // get no entry. Without per-car bindings there are no entries at all.
  if (bindings_.cars) car_slots = bindings_.cars->lap_dist_pct.count;
  values_ = SessionValues::compute(*session_info_, car_slots);
  // The session-info fields change only with the session info; build_frame writes every other
  // field for every sample.
  frame_ = values_.frame;
  // The car list is copied after the frame and overwrites it. This keeps frame_.cars in the same
  // order as values_.cars and its car rows, which fill_cars relies on.
  frame_.cars = values_.cars;
  values_stale_ = false;
}

const SimFrame* IracingAdapter::build_frame(uint32_t tick, std::span<const uint8_t> sample) {
  // Without core bindings or any parsed session info no frame is built, and no stored state is
  // touched.
  if (!bindings_.core || !session_info_) return nullptr;
  const CoreBindings& core = *bindings_.core;
  const std::optional<int32_t> session_num = core.session_num.read_i32(sample);
  // An unreadable SessionNum also returns before any state changes.
  if (!session_num) return nullptr;
  // The first sample, the first sample after a disconnection and every session change clear the
  // pit counts before the cars are updated.
  if (last_session_num_ != session_num) {
    last_session_num_ = session_num;
    pit_tracker_.clear();
  }
  // Recomputed before any field is written, because refresh_session_values overwrites all of
  // frame_.
  if (values_stale_) refresh_session_values();

  SimFrame& f = frame_;
  // Written before choose_focus, which reads frame_.player_car_idx. A missing or negative
  // PlayerCarIdx falls back on the session info's driver car index.
  f.player_car_idx = car_idx_from(core.player_car_idx.read_i32(sample));
  if (!f.player_car_idx) f.player_car_idx = values_.driver_car_idx;

  // Finds the session-info entry whose number matches. When none matches, the session fields take
  // defaults and every car's result row is empty.
  const std::optional<size_t> session = values_.session_index(*session_num);
  // Must run before choose_focus, whose rules read lap_dist_pct, on_pit_road and position from
  // this sample's entries.
  fill_cars(sample, session);
  bool player_focus = false;
  f.focus_car_idx = choose_focus(sample, player_focus);

  // Default values, used when the sample's session number is not listed in the session info.
  const SessionPartValues no_session{};
  const SessionPartValues& s = session ? values_.sessions[*session] : no_session;
  f.session_phase = s.session_phase;
  f.session_state = 0;
  if (const auto state = core.session_state.read_i32(sample); state && *state >= 0 && *state <= kMaxSessionState) {
    f.session_state = static_cast<uint8_t>(*state);
  }
  f.session_laps = s.session_laps;
  f.session_flags = core.session_flags.read_i32(sample).value_or(0);
  f.session_time_remaining = core.session_time_remain.read_f64(sample);
  // The test is negated so that NaN fails too. Example: 1800.0 stays, while -1.0, NaN and 604800.0
  // are dropped.
  if (f.session_time_remaining && !(*f.session_time_remaining >= 0.0 && *f.session_time_remaining < kOneWeekSeconds)) {
    f.session_time_remaining.reset();
  }
  f.laps_remaining = core.session_laps_remain_ex.read_i32(sample);
  if (f.laps_remaining && !(*f.laps_remaining >= 0 && *f.laps_remaining <= kMaxLapsRemaining)) f.laps_remaining.reset();
  f.time_of_day = core.session_time_of_day.read_f32(sample);
  f.track_temp = core.track_temp.read_f32(sample);
  f.air_temp = core.air_temp.read_f32(sample);
  f.wind_speed = core.wind_vel.read_f32(sample);
  f.wind_dir = core.wind_dir.read_f32(sample);
  f.track_wetness = core.track_wetness.read_i32(sample);
  // Humidity and precipitation are fractions; NaN or a value outside 0..1 leaves them absent.
  f.relative_humidity = if_within(core.relative_humidity.read_f32(sample), 0.0f, 1.0f);
  f.precipitation = if_within(core.precipitation.read_f32(sample), 0.0f, 1.0f);
  f.rubber_state = s.rubber_state;
  f.session_time_limit = s.session_time_limit;
  f.caution_flags = s.caution_flags;
  f.is_warmup = s.is_warmup;
  f.is_lone_qualify = s.is_lone_qualify;
  f.session_num = *session_num;

  // An unreadable SessionTime gives 0 rather than none.
  f.session_time = core.session_time.read_f64(sample).value_or(0.0);
  f.camera_state = core.cam_camera_state.read_i32(sample);

  // With car entries the frame keeps the player's telemetry only while the player is the focus, so
  // it is read only then.
  if (f.cars.empty() || player_focus) {
    // Without car entries rule (a) cannot choose the player, so the player's telemetry is read
    // regardless.
    fill_player(sample);
  } else {
    // Resetting keeps the previous sample's player telemetry from lingering in the reused frame.
    f.player.reset();
  }

  SystemLoad load;
  load.frame_rate = if_finite_not_negative(core.frame_rate.read_f32(sample));
  load.cpu_fg = load_fraction(core.cpu_usage_fg.read_f32(sample));
  load.cpu_bg = load_fraction(core.cpu_usage_bg.read_f32(sample));
  load.gpu = load_fraction(core.gpu_usage.read_f32(sample));
  // The block is present when at least one of the four values passed its rule. Otherwise it is
  // reset so that no earlier values linger.
  if (load.frame_rate || load.cpu_fg || load.cpu_bg || load.gpu) {
    f.system = load;
  } else {
    f.system.reset();
  }
  f.garage_visible = core.is_garage_visible.read_bool(sample);
  f.tick = tick;
  // Set only here. frame() then hands out this same frame until the next disconnection.
  has_frame_ = true;
  return &f;
}

void IracingAdapter::fill_cars(std::span<const uint8_t> sample, std::optional<size_t> session) {
  if (!bindings_.cars) return;  // no per-car arrays: the frame has no car entries
  const CarBindings& b = *bindings_.cars;
  // Entries follow values_.cars in driver order, so k also indexes the car's result row for the
  // session.
  for (size_t k = 0; k < frame_.cars.size(); ++k) {
    CarEntry& e = frame_.cars[k];
    const uint64_t i = e.car_idx;
    // These two are read first because the pit tracker needs them for this sample.
    e.on_pit_road = b.on_pit_road.read_bool(sample, i).value_or(false);
    e.lap_completed = b.lap_completed.read_i32(sample, i).value_or(-1);
    // nullptr comes back for car indices at or past PitTracker::kMaxCars; such cars show no pit
    // lap and zero entries.
    const CarPitState* pit = pit_tracker_.update(e.car_idx, e.on_pit_road, e.lap_completed);
    e.last_pit_lap = pit != nullptr ? pit->last_pit_lap : std::nullopt;
    e.pit_entries = pit != nullptr ? pit->pit_entries : 0;

    // Zero or negative lap times give none, while several fields below take plain -1 or 0 defaults
    // when unreadable.
    e.last_lap_time = if_positive(b.last_lap_time.read_f32(sample, i));
    e.best_lap_time = if_positive(b.best_lap_time.read_f32(sample, i));
    e.tire_compound = if_at_least(b.tire_compound.read_i32(sample, i), 0);
    e.gear = b.gear.read_i32(sample, i);
    // Gears outside -1..10 are dropped.
    if (e.gear && !(*e.gear >= -1 && *e.gear <= 10)) e.gear.reset();
    e.rpm = if_finite_not_negative(b.rpm.read_f32(sample, i));
    e.steer = if_finite(b.steer.read_f32(sample, i));
    e.session_flags = b.session_flags.read_i32(sample, i);
    e.position = position_from(b.position.read_i32(sample, i));
    e.class_position = position_from(b.class_position.read_i32(sample, i));
    e.lap = b.lap.read_i32(sample, i).value_or(-1);
    // -1 marks an unreadable lap distance, which on_track_for_focus relies on.
    e.lap_dist_pct = b.lap_dist_pct.read_f32(sample, i).value_or(-1.0f);
    e.est_time = b.est_time.read_f32(sample, i).value_or(0.0f);
    e.f2_time = b.f2_time.read_f32(sample, i).value_or(0.0f);
    e.track_surface = track_surface_from(b.track_surface.read_i32(sample, i));

    // This is the car's session-info row for the current session, or an empty row when the session
    // is unknown.
    const CarRowValues& row = values_.car_row(session, k);
    e.incidents = row.incidents;
    e.running_status = row.running_status;
    e.result_state = row.result_state;
    e.result_last_time = row.result_last_time;
    e.result_laps_complete = row.result_laps_complete;
  }
}

// Dereferences bindings_.core, which build_frame has checked before calling here.
std::optional<uint32_t> IracingAdapter::choose_focus(std::span<const uint8_t> sample, bool& player_focus) const {
  const std::vector<CarEntry>& cars = frame_.cars;
  const std::optional<uint32_t> player = frame_.player_car_idx;
  // Cleared first, so every return path other than rule (a) reports false.
  player_focus = false;

  // (a) The player's own car, when it is on track.
  if (player && !cars.empty()) {
    // Rule (a) needs the player's own entry. A player index with no entry moves on to rule (b).
    const auto it = std::find_if(cars.begin(), cars.end(), [&](const CarEntry& e) { return e.car_idx == *player; });
    if (it != cars.end() && on_track_for_focus(*it)) {
      player_focus = true;
      return player;
    }
  }
  // (b) The car the camera follows, unless it is the pace car.
  if (const auto cam = car_idx_from(bindings_.core->cam_car_idx.read_i32(sample))) {
    for (const CarEntry& e : cars) {
      if (e.car_idx == *cam && on_track_for_focus(e) && !e.is_pace_car) return cam;
    }
  }
  // (c) The best placed car running on track: smallest (position, car index), the earlier entry
  // on a tie.
  const CarEntry* best = nullptr;
  std::pair<uint32_t, uint32_t> best_key{};
  for (const CarEntry& e : cars) {
    // Unlike rule (b), rule (c) also skips cars on pit road.
    if (!on_track_for_focus(e) || e.is_pace_car || e.on_pit_road) continue;
    // Cars without a position sort after every positioned car. Example: (3, 12) beats both (65535,
    // 0) and (3, 14).
    const std::pair<uint32_t, uint32_t> key{e.position.value_or(65535), e.car_idx};
    if (best == nullptr || key < best_key) {
      best = &e;
      best_key = key;
    }
  }
  if (best != nullptr) return best->car_idx;
  // (d) The player's car, whatever it is doing.
  return player;
}

// Dereferences session_info_ below; build_frame calls this only once it holds a value.
void IracingAdapter::fill_player(std::span<const uint8_t> sample) {
  const PlayerBindings& b = bindings_.player;
  const std::optional<float> speed = b.speed.read_f32(sample);
  // Speed is the one required channel: without it the whole player block is absent.
  if (!speed) {
    frame_.player.reset();
    return;
  }
  PlayerTelemetry p;
  p.steering_max = if_positive(b.steering_wheel_angle_max.read_f32(sample));
  p.lap_current_time = if_positive(b.lap_current_lap_time.read_f32(sample));
  p.lap_last_time = if_positive(b.lap_last_lap_time.read_f32(sample));
  p.lap_best_time = if_positive(b.lap_best_lap_time.read_f32(sample));
  // The delta is taken only while its validity flag reads true; an unreadable flag counts as
  // false.
  if (b.lap_delta_to_best_lap_ok.read_bool(sample).value_or(false)) {
    p.delta_to_best = b.lap_delta_to_best_lap.read_f32(sample);
  }
  p.fuel_level = if_not_negative(b.fuel_level.read_f32(sample));
  p.fuel_level_pct = if_not_negative(b.fuel_level_pct.read_f32(sample));
  p.fuel_use_per_hour = if_not_negative(b.fuel_use_per_hour.read_f32(sample));
  for (size_t i = 0; i < kTyreCount; ++i) p.tyres[i] = read_tyre_corner(b.tyres[i], sample);
  p.yaw_rate = if_finite(b.yaw_rate.read_f32(sample));
  p.lat_accel = if_finite(b.lat_accel.read_f32(sample));
  p.long_accel = if_finite(b.long_accel.read_f32(sample));
  p.laps_completed = if_at_least(b.lap_completed.read_i32(sample), 0);

  const std::optional<int32_t> gear = b.gear.read_i32(sample);
  const std::optional<float> rpm = b.rpm.read_f32(sample);
  // Shift lights need a gear and a finite, non-negative rpm. The channel values are tried first.
  // The session info's checked RPMs are used when any channel is missing or the set fails the
  // ordering checks.
  if (gear && rpm && std::isfinite(*rpm) && *rpm >= 0.0f) {
    const auto [first, shift, last, blink] = read_shift_light_rpms(b.shift_lights, sample);
    if (first && shift && last && blink) p.shift_lights = shift_lights_valid(ShiftLights{*first, *shift, *last, *blink});
    if (!p.shift_lights) p.shift_lights = values_.shift_lights;
  }

  p.traction_control = if_finite_not_negative(b.traction_control.read_f32(sample));
  p.abs_setting = if_finite_not_negative(b.abs.read_f32(sample));
  p.brake_bias = if_within(b.brake_bias.read_f32(sample), 0.0f, 100.0f);
  p.heading = if_finite(b.yaw_north.read_f32(sample));
  // values_.pit_speed_limit is worked out once per session text in SessionValues::compute.
  p.pit = read_pit_service_sample(b.pit, sample, session_info_->DriverInfo, values_.pit_speed_limit);
  for (size_t i = 0; i < kLapDeltaCount; ++i) p.lap_deltas[i] = read_lap_delta(b.lap_deltas[i], sample);
  p.oil_temp = if_finite(b.oil_temp.read_f32(sample));
  p.water_temp = if_finite(b.water_temp.read_f32(sample));
  // Reuses the heading already read, so YawNorth is read once per sample.
  p.yaw_north = p.heading;
  p.traction_control_2 = if_finite_not_negative(b.traction_control_2.read_f32(sample));
  p.engine_power = if_finite_not_negative(b.engine_power.read_f32(sample));
  p.fuel_mixture = if_finite_not_negative(b.fuel_mixture.read_f32(sample));
  p.engine_warnings = b.engine_warnings.read_i32(sample);

  // clamp_unit maps NaN to 0 and limits the value to 0..1.
  p.throttle = clamp_unit(b.throttle.read_f32(sample).value_or(0.0f));
  p.brake = clamp_unit(b.brake.read_f32(sample).value_or(0.0f));
  // The clutch reading is inverted: a raw 0.25 gives 0.75. An unreadable channel defaults to a raw
  // 1 and so gives 0.
  p.clutch = 1.0f - clamp_unit(b.clutch.read_f32(sample).value_or(1.0f));
  p.steering = b.steering_wheel_angle.read_f32(sample).value_or(0.0f);
  p.gear = gear.value_or(0);
  p.speed = *speed;
  p.rpm = rpm.value_or(0.0f);
  p.lap = b.lap.read_i32(sample).value_or(0);
  p.lap_dist = b.lap_dist.read_f32(sample).value_or(0.0f);
  p.lap_dist_pct = b.lap_dist_pct.read_f32(sample).value_or(0.0f);
  p.my_incidents = b.my_incident_count.read_i32(sample).value_or(0);
  p.team_incidents = b.team_incident_count.read_i32(sample).value_or(0);
  // abs_present tells an absent ABS-active channel apart from one that reads false.
  const std::optional<bool> abs_active = b.brake_abs_active.read_bool(sample);
  p.abs_active = abs_active.value_or(false);
  p.abs_present = abs_active.has_value();
  p.on_track = b.is_on_track.read_bool(sample).value_or(false);
  p.in_garage = b.is_in_garage.read_bool(sample).value_or(false);
  p.on_pit_road = b.on_pit_road.read_bool(sample).value_or(false);
  if (const auto lr = b.car_left_right.read_i32(sample); lr && *lr >= 0 && *lr <= kMaxCarLeftRight) {
    p.car_left_right = static_cast<uint8_t>(*lr);
  }
  // Written whole at the end, replacing the previous sample's telemetry.
  frame_.player = p;
}

}  // namespace revaz::sim
