/*
 * Cuts a lap's per-metre time trace into sector windows, interpolating the times at fractional
 * metres. It also checks whether a trace agrees with a lap's sector times, and collects a lap's
 * mark times. from_best_lap maps each start to its bounds with sector_bounds, then to a window
 * with trace_sector_time, which relies on time_within for the interpolation.
 */
#include "analysis/sectors/sector_history.h"

#include <algorithm>
#include <cmath>

#include "analysis/track_layout.h"

namespace revaz::analysis {

namespace {

// The time `a` metres into a run of per-metre times (0 <= a <= size - 1), linear between the two
// whole metres around it.
double time_within(std::span<const float> w, double a) {
  // With w = {10.0, 10.5} and a = 0.4, the result is 10.0 + 0.4 * 0.5 = 10.2. At the last entry j
  // stays at i, so nothing past the end is read.
  const auto i = static_cast<size_t>(std::floor(a));
  const size_t j = i + 1 < w.size() ? i + 1 : i;
  return static_cast<double>(w[i]) + (a - static_cast<double>(i)) * (static_cast<double>(w[j]) - w[i]);
}

}  // namespace

std::optional<SectorTrace> trace_sector_time(std::span<const float> times, double start, double end,
                                             double reference_time) {
  if (times.empty()) return std::nullopt;
  // A start of 100.4 and an end of 250.7 on a 1000-entry trace give lo 100 and hi 251, a window of
  // 152 entries.
  const uint64_t hi = std::min<uint64_t>(times.size() - 1, whole_metres(std::ceil(end)));
  const uint64_t lo = whole_metres(std::floor(start));
  if (lo >= hi) return std::nullopt;
  SectorTrace trace;
  trace.time.assign(times.begin() + static_cast<ptrdiff_t>(lo), times.begin() + static_cast<ptrdiff_t>(hi) + 1);
  for (float t : trace.time) {
    if (!std::isfinite(t)) return std::nullopt;
  }
  const auto& w = trace.time;
  const double last = static_cast<double>(w.size() - 1);
  auto at = [&](double x) {
    if (std::isnan(x)) return x;  // no position: no time, and the window gives nothing
    // Positions outside the window are clamped to its ends, so an end past the trace reads its
    // last entry.
    return time_within(w, std::clamp(x - static_cast<double>(lo), 0.0, last));
  };
  trace.first_metre = lo;
  trace.start_time = at(start);
  trace.duration = at(end) - trace.start_time;
  trace.reference_time = reference_time;
  // Also rejects a NaN duration, which a NaN start or end produces.
  if (!(trace.duration > 0.0)) return std::nullopt;
  return trace;
}

SectorBounds sector_bounds(std::span<const float> starts, size_t i, double track_length) {
  // With starts {0, 0.3, 0.7} and L 4000, sector 1 runs from 1200 to 2800 m and sector 2 from 2800
  // to 4000 m. `i` must index `starts`.
  return {static_cast<double>(starts[i]) * track_length,
          (i + 1 < starts.size() ? static_cast<double>(starts[i + 1]) : 1.0) * track_length};
}

SectorHistory SectorHistory::from_best_lap(const BestLap& lap, std::span<const float> starts, float track_length) {
  SectorHistory history;
  history.best_lap = lap;
  for (size_t i = 0; i < starts.size(); ++i) {
    const SectorBounds b = sector_bounds(starts, i, track_length);
    // A start without a sector time in the lap gets an empty row, which keeps the rows aligned
    // with the starts.
    history.rows.push_back(i < lap.sectors.size() ? trace_sector_time(lap.timeS, b.start, b.end, lap.sectors[i])
                                                  : std::nullopt);
  }
  return history;
}

bool trace_matches_sector_times(std::span<const float> times, float lap_time, std::span<const double> sectors,
                                std::span<const float> starts, double metres_per_lap, double tolerance,
                                double lap_tolerance) {
  if (times.empty() || sectors.size() < starts.size()) return false;
  const auto last = static_cast<double>(times.size() - 1);
  double elapsed = 0.0;  // the sector times up to line k
  for (size_t k = 0; k < starts.size(); ++k) {
    const double x = static_cast<double>(starts[k]) * metres_per_lap;
    // Line 0 is where the trace's times count from; a line past the trace is left to the lap time.
    if (k > 0 && x <= last && !(std::abs(time_within(times, x) - times[0] - elapsed) <= tolerance)) return false;
    elapsed += sectors[k];
  }
  // Only the first starts.size() sector times are summed; any further ones are ignored.
  return std::abs(static_cast<double>(lap_time) - elapsed) <= lap_tolerance;
}

std::optional<std::vector<double>> lap_sector_times(std::span<const std::optional<SectorMark>> marks) {
  std::vector<double> times;
  times.reserve(marks.size());
  for (const auto& mark : marks) {
    // All or nothing: one missing mark gives no times at all.
    if (!mark) return std::nullopt;
    times.push_back(mark->time);
  }
  return times;
}

}  // namespace revaz::analysis
