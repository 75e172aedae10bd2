// The corner reference of one file's laps and the corner-by-corner comparison of a lap with it.
// The reference lap is the fastest valid lap; its corners are the windows every lap is measured
// over. In best-lap mode a corner's target is the reference lap's own measurement; in optimal mode
// it is the fastest pass of any valid lap through that window. Differences are selected minus
// target: a positive time is a loss, a positive distance an action taken later along the lap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/corners/corner_detection.h"
#include "analysis/laps/lap_trace.h"

namespace revaz::analysis {

struct CornerReference {
  std::vector<CornerWindow> corners;    // of the reference lap
  std::vector<CornerAnalysis> targets;  // one per corner
  float reference_lap_time = 0.0f;
  // The reference lap time minus, over every corner, what the fastest valid pass through its
  // window gained on the reference lap's. Windows may overlap, so a stretch can count twice.
  float optimal_lap_time = 0.0f;
};

enum class CornerAdviceKind : uint8_t {
  BrakeLater = 0,     // braked later than the target: magnitude in metres
  BrakeEarlier = 1,   // braked earlier: metres
  ApexSlower = 2,     // slower at the apex: km/h
  ThrottleLater = 3,  // throttle back on later: metres
  CornerFaster = 4,   // through the corner faster: seconds
  None = 5,
};

struct CornerAdvice {
  CornerAdviceKind kind = CornerAdviceKind::None;
  int32_t metres = 0;      // BrakeLater, BrakeEarlier, ThrottleLater
  float amount = 0.0f;     // ApexSlower (km/h), CornerFaster (s)

  bool operator==(const CornerAdvice&) const = default;
};

struct CornerDelta {
  uint16_t number = 0;
  std::optional<int32_t> braking_m;
  std::optional<int32_t> release_m;
  std::optional<int32_t> throttle_m;
  float time_s = 0.0f;
  float brake_peak_pp = 0.0f;  // percentage points
  float apex_kmh = 0.0f;
  CornerAdvice advice;

  bool operator==(const CornerDelta&) const = default;
};

// The valid lap with the shortest lap time in total order (so a NaN time ranks above every
// time), the first of equal times; null when no lap is valid.
const LapTrace* fastest_valid_lap(std::span<const LapTrace> laps);

// None when no lap is valid.
std::optional<CornerReference> build_corner_reference(std::span<const LapTrace> laps, bool optimal);

// The same reference in best-lap mode: the modes share corners and lap times and differ only in
// the targets, so this equals build_corner_reference(laps, false) for the laps `reference` was
// built from, without detecting and measuring the corners over every lap again.
CornerReference best_lap_reference(const CornerReference& reference);

// One row per reference corner whose window lies wholly on the selected lap.
std::vector<CornerDelta> compare_corners(const CornerReference& reference, const LapTrace& lap);

// The first advice whose condition holds on the differences.
CornerAdvice corner_advice(const CornerDelta& delta);

}  // namespace revaz::analysis
