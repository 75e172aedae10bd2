// The value rules of the adapter's fields. Comparisons are ordinary IEEE ones: NaN never passes,
// -0 passes x >= 0, and +inf passes a comparison unless the rule also asks for a finite value.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace revaz::sim {

inline std::optional<float> if_finite(std::optional<float> x) {
  return (x && std::isfinite(*x)) ? x : std::nullopt;
}
inline std::optional<float> if_positive(std::optional<float> x) { return (x && *x > 0.0f) ? x : std::nullopt; }
inline std::optional<float> if_not_negative(std::optional<float> x) { return (x && *x >= 0.0f) ? x : std::nullopt; }
inline std::optional<float> if_finite_positive(std::optional<float> x) {
  return (x && std::isfinite(*x) && *x > 0.0f) ? x : std::nullopt;
}
inline std::optional<float> if_finite_not_negative(std::optional<float> x) {
  return (x && std::isfinite(*x) && *x >= 0.0f) ? x : std::nullopt;
}
inline std::optional<float> if_within(std::optional<float> x, float lo, float hi) {
  return (x && *x >= lo && *x <= hi) ? x : std::nullopt;
}
inline std::optional<int32_t> if_at_least(std::optional<int32_t> x, int32_t lo) {
  return (x && *x >= lo) ? x : std::nullopt;
}

// A position counted from 1, present when 1 <= x <= 65535.
inline std::optional<uint16_t> position_from(std::optional<int32_t> x) {
  if (!x || *x < 1 || *x > 65535) return std::nullopt;
  return static_cast<uint16_t>(*x);
}

// x limited to [0, 1], where NaN gives 0: a pedal promised to lie in 0..1 keeps that promise even
// when the channel holds garbage (std::clamp would pass the NaN through).
inline float clamp_unit(float x) {
  if (std::isnan(x)) return 0.0f;
  if (x < 0.0f) return 0.0f;
  if (x > 1.0f) return 1.0f;
  return x;
}

}  // namespace revaz::sim
