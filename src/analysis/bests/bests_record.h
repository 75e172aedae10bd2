// The bests record of one car, track and configuration: the fastest complete lap (its sector
// times and its elapsed time at every metre) and the best time seen in each sector, with the rules
// every record must meet before it is written and after it is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/track_layout.h"
#include "sim/sim_frame.h"

namespace revaz::analysis {

struct BestsKey {
  std::string carPath;
  std::string trackName;
  std::string config;  // may be empty

  // carPath and trackName of 1 to 512 bytes, config of 0 to 512, none with a control character
  // (below U+0020 or U+007F to U+009F).
  bool is_valid() const;

  bool operator==(const BestsKey&) const = default;
};

struct BestLap {
  std::vector<double> sectors;  // s, in sector order
  std::vector<float> timeS;     // elapsed s at every whole metre

  // n sector times, each and their sum finite in (0, 86400); floor(trackM) (at least one)
  // non-decreasing, finite, non-negative metre times, the last above 0 and at most the sum + 1 s.
  bool is_valid(size_t n, float trackM) const;

  // The sector times added up in sector order, the one sum that ranks laps everywhere: added in
  // another order the same times can round to another total.
  double total() const;

  bool operator==(const BestLap&) const = default;
};

struct Bests {
  uint8_t version = 1;
  BestsKey key;
  float trackM = 0.0f;
  std::vector<float> sectorStarts;  // lap fractions, the first 0
  BestLap bestLap;
  std::vector<double> bestSectors;  // s; may come from different laps

  bool is_valid() const;

  // Takes the lap's faster sectors into bestSectors and the lap itself when its sector sum is
  // strictly smaller than the best lap's. True when anything changed. Validates nothing.
  bool merge_lap(const BestLap& lap);

  // Folds another record of the same key and layout into this one: its best lap as merge_lap
  // takes it (this record's lap stays on a tie), then each of its best sectors that is smaller.
  // Validates nothing.
  void merge(const Bests& other);

  bool operator==(const Bests&) const = default;
};

inline constexpr size_t kMaxBestsKeyBytes = 512;

// The player car's path, the track name and the configuration of the frame, when they make a
// valid key.
std::optional<BestsKey> bests_key_from_frame(const sim::SimFrame& frame);

// Whether the frame gives a key, and whether that key is `key`, without copying its texts (both
// are asked for every frame). `key` must be valid, as every key from bests_key_from_frame is: the
// frame's texts then match it byte for byte only when they make a valid key themselves, so the
// second form only compares and does not scan the texts again.
bool gives_bests_key(const sim::SimFrame& frame);
bool gives_bests_key(const sim::SimFrame& frame, const BestsKey& key);

// Each sector time the smaller of itself and the other list's (over the shorter length); a NaN on
// either side yields the other value.
void keep_smaller_sector_times(std::vector<double>& into, std::span<const double> other);

}  // namespace revaz::analysis
