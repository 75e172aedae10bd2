// Corner detection on one per-metre lap trace: braking zones and lift-off speed minima become
// corners, each with a window around it and the driver's measurements inside that window (brake
// start, peak and release, apex and minimum speed, throttle back on, time spent). Indices are
// trace points, one per metre, so every distance here is in metres.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/laps/lap_trace.h"

namespace revaz::analysis {

struct CornerAnalysis {
  std::optional<size_t> brake_start;  // first point with brake >= 0.1
  std::optional<size_t> release;      // first point from the peak-brake point with brake < 0.05
  std::optional<size_t> throttle_on;  // first point from the release (or the apex) with throttle >= 0.5
  size_t apex = 0;                    // point of minimum speed
  float peak_brake = 0.0f;
  float min_speed = 0.0f;  // m/s at the apex
  float span = 0.0f;       // s from the window's first to its last point, never negative

  bool operator==(const CornerAnalysis&) const = default;
};

struct CornerWindow {
  uint16_t number = 0;  // 1, 2, 3 ... in order of apex
  size_t start = 0;
  size_t end = 0;  // inclusive
  CornerAnalysis analysis;

  bool operator==(const CornerWindow&) const = default;
};

// Traces shorter than this are not examined.
inline constexpr size_t kMinCornerTracePoints = 200;

// The corners of the lap, sorted by apex and numbered from 1.
std::vector<CornerWindow> detect_corners(const LapTrace& trace);

// The measurements of the window [first, last] (last capped at the trace's end). A window that
// starts beyond the trace, or an empty trace, gives an empty analysis.
CornerAnalysis analyze_corner(const LapTrace& trace, size_t first, size_t last);

// The point of [first, last] (last capped at the trace's end) with the lowest speed in the total
// order, the earliest on a tie; `first` itself when the range holds one point or none.
size_t min_speed_index(const LapTrace& trace, size_t first, size_t last);

}  // namespace revaz::analysis
