// Hand-built lap traces for the corner analysis: one point a metre at a steady cruise with both
// pedals up, and stretches of other values laid over it where a test wants a corner.
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/laps/lap_trace.h"

namespace revaz::test {

inline constexpr float kCruise = 32.0f;  // m/s: 1/32 s per metre keeps every time exact

// `value` over the points [from, to).
struct Stretch {
  size_t from;
  size_t to;
  float value;
};

// `value` at one point.
Stretch at(size_t point, float value);

// The stretches written over `list` in order; a later one wins where they overlap.
void lay(std::vector<float>& list, const std::vector<Stretch>& runs);

// Stretches for each channel of a trace.
struct LapShape {
  std::vector<Stretch> speed = {};
  std::vector<Stretch> brake = {};
  std::vector<Stretch> throttle = {};
  std::vector<Stretch> time = {};
};

// Valid lap 3 of n points at cruising speed in fourth gear with both pedals up, time advancing
// 1/32 s per metre and the lap taking n/32 s, then the shape's runs laid over it.
analysis::LapTrace cruise_trace(size_t n, const LapShape& shape = {});

}  // namespace revaz::test
