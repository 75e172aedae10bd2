/*
 * Turns successive position samples of one car into sector-line crossings. Each call stores the
 * new sample as the car's previous one and screens the step with impossible_step. It then finds
 * every start line between the two fractions and interpolates the moment of each. A sector time is
 * given only when the line before it was the car's last crossing and the car stayed off pit road
 * in between. A rejected step drops the last crossing, so timing resumes only after one full
 * sector.
 */
#include "analysis/sectors/sector_crossings.h"

#include <cmath>

#include "analysis/line_crossing.h"

namespace revaz::analysis {

namespace {

constexpr double kMaxStepSeconds = 1.0;
constexpr double kMaxStepFraction = 0.25;
constexpr double kMaxStepWithoutLength = 0.05;
constexpr double kMaxSpeed = 150.0;  // m/s
constexpr double kSlackMetres = 2.0;

bool impossible_step(double dt, double dp, const CrossingSample& p, const CrossingSample& s,
                     std::optional<float> track_length) {
  // Written so that a NaN anywhere rejects the step rather than slipping past every comparison.
  if (!(dt > 0.0 && dt <= kMaxStepSeconds)) return true;
  if (!(dp >= 0.0 && dp <= kMaxStepFraction)) return true;
  const int64_t laps = int64_t{s.lap} - int64_t{p.lap};
  // The lap counter may move by at most one in either direction.
  if (laps >= 2 || laps <= -2) return true;
  if (track_length) {
    const double length = *track_length;
    // Distance covered may not exceed 150 m/s over dt plus 2 m of slack. On a 4000 m track with dt
    // 0.1 s that allows 17 m, so dp 0.004 (16 m) passes and dp 0.005 (20 m) is rejected.
    if (!(length * dp <= kMaxSpeed * dt + kSlackMetres)) return true;
  } else if (dp > kMaxStepWithoutLength) {
    return true;
  }
  return false;
}

}  // namespace

void detect_sector_crossings(CrossingState& state, const CrossingSample& s, std::span<const float> starts,
                             std::optional<float> track_length, CrossingOutcome& out) {
  out.crossings.clear();
  out.reset = false;
  const std::optional<CrossingSample> previous = state.previous;
  // The sample is stored before any check, so even a rejected step becomes the base of the next
  // one.
  state.previous = s;
  state.clean = state.clean && !s.on_pit_road;
  if (!previous) return;
  const CrossingSample& p = *previous;

  const double dt = s.session_time - p.session_time;
  const LapStep step = lap_step(p.fraction, s.fraction);
  const bool wrap = step.wrap;
  const double reached = step.reached;
  const double dp = step.covered;
  // A repeated sample, with the same time and the same place, is ignored without a reset.
  if (dt == 0.0 && dp == 0.0) return;
  if (impossible_step(dt, dp, p, s, track_length)) {
    state.last_crossing.reset();
    state.clean = false;
    out.reset = true;
    return;
  }
  // Time passed but the car did not move: the step is valid and nothing was crossed.
  if (dp == 0.0) return;

  const uint64_t n = starts.size();
  // On a wrap, the second pass tests every start line shifted by one lap. Lines after the
  // start/finish line are therefore found after the ones before it, in the order they were
  // crossed.
  for (int pass = 0; pass < (wrap ? 2 : 1); ++pass) {
    for (uint64_t k = 0; k < n; ++k) {
      const double line = static_cast<double>(starts[k]) + pass;
      if (!(p.fraction < line && line <= reached)) continue;
      const double moment = moment_at(p.session_time, p.fraction, dt, dp, line);
      SectorCrossing crossing{k, std::nullopt};
      if (state.last_crossing && state.clean && state.last_crossing->sector == (k + n - 1) % n) {
        const double t = moment - state.last_crossing->time;
        if (t > 0.0) crossing.sector_time = t;
      }
      out.crossings.push_back(crossing);
      state.last_crossing = LastCrossing{k, moment};
      // The next sector starts clean only if neither sample around this crossing was on pit road.
      state.clean = !p.on_pit_road && !s.on_pit_road;
    }
  }
}

CrossingOutcome detect_sector_crossings(CrossingState& state, const CrossingSample& sample,
                                        std::span<const float> starts, std::optional<float> track_length) {
  CrossingOutcome out;
  detect_sector_crossings(state, sample, starts, track_length, out);
  return out;
}

}  // namespace revaz::analysis
