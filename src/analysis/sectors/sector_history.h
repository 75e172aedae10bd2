// Sector histories: a lap's per-metre time trace cut into one window per sector, with each
// sector's time interpolated at its start and end lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/bests/bests_record.h"
#include "analysis/sectors/sector_focus.h"

namespace revaz::analysis {

struct SectorTrace {
  std::vector<float> time;     // the trace's entries from first_metre to the window's last metre
  uint64_t first_metre = 0;
  double start_time = 0.0;     // interpolated at the start line, s
  double duration = 0.0;       // to the end line, s; always above 0
  double reference_time = 0.0; // the sector time the trace is compared with, s

  bool operator==(const SectorTrace&) const = default;
};

struct SectorHistory {
  BestLap best_lap;
  std::vector<std::optional<SectorTrace>> rows;  // one per sector start

  // Row i covers start_i * L to start_(i+1) * L (the last sector to L), with the lap's time for
  // that sector as its reference. The lap has at least as many sector times as there are starts.
  static SectorHistory from_best_lap(const BestLap& lap, std::span<const float> starts, float track_length);
};

// Where sector i lies on a lap of `track_length` metres: from start_i * L to start_(i+1) * L, the
// last sector to L.
struct SectorBounds {
  double start = 0.0;  // m
  double end = 0.0;    // m
};
SectorBounds sector_bounds(std::span<const float> starts, size_t i, double track_length);

// The window [floor(start), ceil(end)] of a per-metre trace (capped at its last metre) with the
// times interpolated at start and end; none for an empty trace, a window of one point or none, a
// non-finite entry, or a duration that is not above 0.
std::optional<SectorTrace> trace_sector_time(std::span<const float> times, double start, double end,
                                             double reference_time);

// Whether a lap's per-metre time trace and sector times describe the same drive: the trace's time
// at every inner sector line (start_k x `metres_per_lap`, lines beyond the trace left out), counted
// from metre 0, agrees with the sector times summed up to there within `tolerance` seconds, and
// `lap_time` with their sum within `lap_tolerance`. `metres_per_lap` is the lap's length as its own
// distances measure it, which the track length a session announces can miss by metres.
bool trace_matches_sector_times(std::span<const float> times, float lap_time, std::span<const double> sectors,
                                std::span<const float> starts, double metres_per_lap, double tolerance,
                                double lap_tolerance);

// The marks' times in order; none when any mark is absent.
std::optional<std::vector<double>> lap_sector_times(std::span<const std::optional<SectorMark>> marks);

}  // namespace revaz::analysis
