// The rules every part of the analysis applies to a track's length and sector layout: a length
// worth analysing, sector starts that can be timed, and the whole metres of a lap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sim/sim_frame.h"

namespace revaz::analysis {

inline constexpr float kMinTrackLength = 100.0f;     // m
inline constexpr float kMaxTrackLength = 100000.0f;  // m

// The length when finite and within 100 to 100,000 m.
std::optional<float> valid_track_length(std::optional<float> length);
std::optional<float> valid_track_length(const sim::SimFrame& frame);

// 1 to 64 starts, the first 0 (either sign), each finite in [0, 1) and strictly above the one before.
inline constexpr size_t kMaxSectors = 64;
bool valid_sector_starts(std::span<const float> starts);

// Equal in count and in every value (NaN never equals).
bool same_floats(std::span<const float> a, std::span<const float> b);

// floor(length) as a count of metres; a negative or NaN length gives 0, one of 2^64 or more the
// largest count. A float length widens exactly, so it gives the same count as a double.
uint64_t whole_metres(double length);

}  // namespace revaz::analysis
