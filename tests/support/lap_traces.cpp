/*
 * Builds lap traces for corner-analysis tests: steady values across every channel, then stretches
 * written over them.
 */
#include "support/lap_traces.h"

namespace revaz::test {

Stretch at(size_t point, float value) { return {point, point + 1, value}; }

void lay(std::vector<float>& list, const std::vector<Stretch>& runs) {
  for (const Stretch& r : runs) {
    // at() throws out_of_range when a stretch runs past the list. A stretch with from ≥ to writes
    // nothing.
    for (size_t i = r.from; i < r.to; ++i) list.at(i) = r.value;
  }
}

analysis::LapTrace cruise_trace(size_t n, const LapShape& shape) {
  analysis::LapTrace t;
  t.time.resize(n);
  // Point i gets time i/32 s. For example, point 64 is at 2 s.
  for (size_t i = 0; i < n; ++i) t.time[i] = static_cast<float>(i) / kCruise;
  t.speed.assign(n, kCruise);
  t.brake.assign(n, 0.0f);
  t.throttle.assign(n, 0.0f);
  t.gear.assign(n, 4);
  t.lap = 3;
  t.lap_time = static_cast<float>(n) / kCruise;
  t.valid = true;
  lay(t.speed, shape.speed);
  lay(t.brake, shape.brake);
  lay(t.throttle, shape.throttle);
  lay(t.time, shape.time);
  return t;
}

}  // namespace revaz::test
