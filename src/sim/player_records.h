// The groups of the player's telemetry that are read and validated as a unit: the four tyres,
// the four lap deltas, the pit and tyre service, and the shift-light RPMs. Values stay in the
// simulator's units.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace revaz::sim {

// Left, middle and right of one tyre.
using TyreTriple = std::array<float, 3>;

// One tyre. A triple is all or nothing: one unreadable side leaves the whole triple absent.
struct TyreCorner {
  std::optional<TyreTriple> surface_temp;
  std::optional<TyreTriple> carcass_temp;
  std::optional<float> pressure;       // > 0
  std::optional<float> cold_pressure;  // > 0
  std::optional<TyreTriple> wear;

  bool operator==(const TyreCorner&) const = default;
};

// Tyre order everywhere: LF, RF, LR, RR.
inline constexpr size_t kTyreCount = 4;

// One delta-time group (LapDeltaTo{X}Lap, _DD, _OK). `ok` is true exactly when `delta` is present:
// the simulator's flag alone is not enough, the delta itself must be finite.
struct LapDelta {
  std::optional<float> delta;
  std::optional<float> delta_dd;
  bool ok = false;

  bool operator==(const LapDelta&) const = default;
};

// Lap-delta order: Best, Optimal, SessionBest, SessionOptimal.
inline constexpr size_t kLapDeltaCount = 4;

// Available and used count of one tyre-set counter; each present when it reads and is >= 0.
struct TireSetCount {
  std::optional<int32_t> available;
  std::optional<int32_t> used;

  bool operator==(const TireSetCount&) const = default;
};

// Tyre-set counter order: TireSets, FrontTireSets, RearTireSets, LeftTireSets, RightTireSets,
// LFTires, RFTires, LRTires, RRTires.
inline constexpr size_t kTireSetCounterCount = 9;

struct PitService {
  std::optional<float> pit_box_pct;      // lap fraction, 0 <= x < 1
  std::optional<float> pit_speed_limit;  // m/s
  std::optional<int32_t> service_status;
  std::optional<float> repair_left;
  std::optional<float> opt_repair_left;
  std::optional<int32_t> service_flags;  // bit set
  std::optional<float> fuel_to_add;      // litres; only from a channel whose unit is litres
  std::array<std::optional<float>, kTyreCount> tire_pressures;
  std::optional<int32_t> tire_compound;
  std::array<TireSetCount, kTireSetCounterCount> tire_sets;
  std::optional<float> lap_dist_pct;  // 0 <= x <= 1
  std::optional<bool> on_pit_road;
  std::optional<bool> pit_limiter;
  std::optional<bool> in_pit_stall;
  std::optional<bool> pitstop_active;

  bool operator==(const PitService&) const = default;
};

// Shift-light RPMs in the order first, shift, last, blink.
using ShiftLights = std::array<float, 4>;

}  // namespace revaz::sim
