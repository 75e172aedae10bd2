// Seeded bests records for one key, the same in the test and in the bests_saver program it runs:
// a program reports which laps it saved by their index, and the test rebuilds those records to
// work out what the store must hold afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/bests/bests_record.h"

namespace revaz::test {

// Every record shares this track length and sector layout, so any of them can be saved over
// any other.
inline constexpr float kBestsLapsTrackM = 2500.5f;
std::vector<float> bests_laps_sector_starts();

// A valid record for (car, track, no configuration): random sector times between 20 and 40 s,
// metre times rising to the sector sum, and best sectors at or a little below the lap's own.
// One (seed, index) always gives the same record.
analysis::Bests bests_lap_record(const std::string& car, const std::string& track, uint32_t seed, uint32_t index);

// A lap of `track_m` metres whose metre times follow its own sector times, each sector at an even
// pace between its lines, so that laps of equal sum still differ: floor(track_m) times, for the
// metres from `first_metre` on.
analysis::BestLap sector_paced_lap(const std::vector<double>& sectors, const std::vector<float>& starts,
                                   float track_m, size_t first_metre);

// The sectors added in order, as the store compares laps.
double sector_sum(const analysis::BestLap& lap);

// What the store holds after all of `saved` went in, in this order: the lap with the smallest
// sector sum (the later one on a tie) and each sector's smallest best time. `saved` not empty.
analysis::Bests expected_merge(const std::vector<analysis::Bests>& saved);

}  // namespace revaz::test
