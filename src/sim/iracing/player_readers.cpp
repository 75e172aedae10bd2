/*
 * Reads the player's tyre, lap-delta, pit-service and shift-light groups from one sample and
 * applies the value rules of float_rules.h to each channel. Every call works from the sample
 * alone.
 */
#include "sim/iracing/player_readers.h"

#include "sim/iracing/float_rules.h"

namespace revaz::sim {

namespace {

std::optional<TyreTriple> read_triple(const std::array<VarRef, 3>& refs, Sample sample) {
  const auto l = refs[0].read_f32(sample);
  const auto m = refs[1].read_f32(sample);
  const auto r = refs[2].read_f32(sample);
  // One unreadable side drops the whole triple, so a corner never shows a partial set.
  if (!l || !m || !r) return std::nullopt;
  return TyreTriple{*l, *m, *r};
}

TireSetCount read_tire_set(const VarRef& available, const VarRef& used, Sample sample) {
  // A negative count gives none, checked separately on each side.
  return {if_at_least(available.read_i32(sample), 0), if_at_least(used.read_i32(sample), 0)};
}

}  // namespace

TyreCorner read_tyre_corner(const TyreBindings& b, Sample sample) {
  TyreCorner t;
  t.surface_temp = read_triple(b.temp, sample);
  t.carcass_temp = read_triple(b.temp_carcass, sample);
  t.pressure = if_positive(b.pressure.read_f32(sample));
  t.cold_pressure = if_positive(b.cold_pressure.read_f32(sample));
  t.wear = read_triple(b.wear, sample);
  return t;
}

LapDelta read_lap_delta(const LapDeltaBindings& b, Sample sample) {
  LapDelta out;
  const std::optional<float> d = if_finite(b.value.read_f32(sample));
  // ok holds only when the value is finite and the flag reads true; otherwise the delta and its
  // rate stay absent.
  out.ok = d.has_value() && b.ok.read_bool(sample).value_or(false);
  if (out.ok) {
    out.delta = d;
    out.delta_dd = if_finite(b.dd.read_f32(sample));
  }
  return out;
}

PitService read_pit_service_sample(const PitServiceBindings& b, Sample sample, const sdk::DriverInfo& driver_info,
                                   std::optional<float> pit_speed_limit) {
  PitService p;
  // A pit box position is kept only when it lies in [0, 1); 1.0 itself is dropped.
  if (driver_info.DriverPitTrkPct && *driver_info.DriverPitTrkPct >= 0.0f && *driver_info.DriverPitTrkPct < 1.0f) {
    p.pit_box_pct = driver_info.DriverPitTrkPct;
  }
  p.pit_speed_limit = pit_speed_limit;
  p.service_status = if_at_least(b.service_status.read_i32(sample), 0);
  p.repair_left = if_finite_not_negative(b.repair_left.read_f32(sample));
  p.opt_repair_left = if_finite_not_negative(b.opt_repair_left.read_f32(sample));
  // A bit set: bit 31 is a flag like any other, so the sign of the 32-bit value means nothing.
  p.service_flags = b.service_flags.read_i32(sample);
  p.fuel_to_add = if_finite_not_negative(b.fuel.read_f32(sample));
  for (size_t i = 0; i < kTyreCount; ++i) p.tire_pressures[i] = if_finite_positive(b.tire_pressures[i].read_f32(sample));
  p.tire_compound = if_at_least(b.tire_compound.read_i32(sample), 0);
  for (size_t i = 0; i < kTireSetCounterCount; ++i) {
    p.tire_sets[i] = read_tire_set(b.sets_available[i], b.sets_used[i], sample);
  }
  p.lap_dist_pct = if_within(if_finite(b.lap_dist_pct.read_f32(sample)), 0.0f, 1.0f);
  p.on_pit_road = b.on_pit_road.read_bool(sample);
  if (const auto warnings = b.engine_warnings.read_i32(sample)) {
    // The limiter field stays absent when the warnings channel is unreadable.
    p.pit_limiter = (static_cast<uint32_t>(*warnings) & 0x10u) != 0;
  }
  p.in_pit_stall = b.in_pit_stall.read_bool(sample);
  p.pitstop_active = b.pitstop_active.read_bool(sample);
  return p;
}

std::array<std::optional<float>, 4> read_shift_light_rpms(const ShiftLightBindings& b, Sample sample) {
  return {b[0].read_f32(sample), b[1].read_f32(sample), b[2].read_f32(sample), b[3].read_f32(sample)};
}

std::optional<ShiftLights> shift_lights_valid(const ShiftLights& rpms) {
  for (float rpm : rpms) {
    // Example: 5000, 6500, 7000, 7200 pass this loop; a zero, a negative, NaN or an infinity in
    // any slot fails it.
    if (!std::isfinite(rpm) || !(rpm > 0.0f)) return std::nullopt;
  }
  const auto [first, shift, last, blink] = rpms;
  // shift and last are not ordered against each other. A shift of 7300 with a blink of 7200 fails.
  if (!(first <= shift && first <= last && shift <= blink && last <= blink)) return std::nullopt;
  return rpms;
}

}  // namespace revaz::sim
