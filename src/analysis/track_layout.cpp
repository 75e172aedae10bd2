/*
 * Validation rules for track length and sector starts, plus a clamped conversion of a length to
 * whole metres.
 */
#include "analysis/track_layout.h"

#include <cmath>

namespace revaz::analysis {

std::optional<float> valid_track_length(std::optional<float> length) {
  // Both bounds are inclusive: 100 m passes, while 99.9 m and NaN do not.
  if (!length || !std::isfinite(*length) || *length < kMinTrackLength || *length > kMaxTrackLength) return std::nullopt;
  return length;
}

std::optional<float> valid_track_length(const sim::SimFrame& frame) { return valid_track_length(frame.track_length_m); }

bool valid_sector_starts(std::span<const float> starts) {
  // -0.0f compares equal to 0.0f, so a negative-zero first start passes.
  if (starts.empty() || starts.size() > kMaxSectors || starts.front() != 0.0f) return false;
  for (size_t i = 0; i < starts.size(); ++i) {
    const float s = starts[i];
    if (!std::isfinite(s) || s < 0.0f || !(s < 1.0f)) return false;
    if (i > 0 && !(s > starts[i - 1])) return false;
  }
  return true;
}

bool same_floats(std::span<const float> a, std::span<const float> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

uint64_t whole_metres(double length) {
  // The negated test also sends NaN to 0; 42.9 gives 42.
  if (!(length >= 1.0)) return 0;
  // Clamped here because converting a value of 2^64 or more to uint64_t would be undefined.
  if (length >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(length);
}

}  // namespace revaz::analysis
