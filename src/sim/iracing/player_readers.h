// Per-sample readers of the player's grouped telemetry: tyres, lap deltas, pit service and shift
// lights. They read element 0 of their bindings, keep no state and never fail: an unreadable
// channel or a value outside its rule leaves its field absent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sdk/session/session_info.h"
#include "sim/iracing/channel_bindings.h"
#include "sim/player_records.h"

namespace revaz::sim {

using Sample = std::span<const uint8_t>;

TyreCorner read_tyre_corner(const TyreBindings& b, Sample sample);

LapDelta read_lap_delta(const LapDeltaBindings& b, Sample sample);

// The pit box and pit speed limit come from the session info; `pit_speed_limit` is the value of
// WeekendInfo::pit_speed_limit_mps, which the caller works out once per session text.
PitService read_pit_service_sample(const PitServiceBindings& b, Sample sample, const sdk::DriverInfo& driver_info,
                                   std::optional<float> pit_speed_limit);

// The four PlayerCarSL*RPM channels as read, unchecked.
std::array<std::optional<float>, 4> read_shift_light_rpms(const ShiftLightBindings& b, Sample sample);

// First, shift, last, blink: each finite and > 0, first <= shift <= blink and first <= last <= blink.
std::optional<ShiftLights> shift_lights_valid(const ShiftLights& rpms);

}  // namespace revaz::sim
