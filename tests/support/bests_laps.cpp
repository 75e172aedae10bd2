/*
 * Builds repeatable bests records and laps for tests, plus the record a store should hold after
 * several of them were saved under one key. bests_lap_record seeds its generator from the seed and
 * the index, draws the sector times, spreads uneven per-metre pace over the lap, picks best
 * sectors and then checks that the record is valid. sector_paced_lap instead spreads each sector
 * evenly between its start lines. expected_merge compares laps with sector_sum.
 */
#include "support/bests_laps.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "support/synthetic_laps.h"

namespace revaz::test {

// Three sectors, starting at 0, 30 and 65 percent of the lap.
std::vector<float> bests_laps_sector_starts() { return {0.0f, 0.3f, 0.65f}; }

analysis::Bests bests_lap_record(const std::string& car, const std::string& track, uint32_t seed, uint32_t index) {
  SeededUniform random(seed * 2654435761u ^ (index + 0x5bd1e995u));
  analysis::Bests record;
  record.key = {car, track, ""};
  record.trackM = kBestsLapsTrackM;
  record.sectorStarts = bests_laps_sector_starts();
  for (size_t i = 0; i < record.sectorStarts.size(); ++i) record.bestLap.sectors.push_back(random.next(20.0, 40.0));
  const double sum = sector_sum(record.bestLap);
  // Uneven pace over the lap, scaled so the last metre is reached at the sector sum.
  const size_t metres = static_cast<size_t>(kBestsLapsTrackM);
  std::vector<double> pace(metres);
  double total = 0.0;
  for (double& p : pace) total += p = random.next(0.5, 1.5);
  double elapsed = 0.0;
  for (double p : pace) {
    elapsed += p;
    record.bestLap.timeS.push_back(static_cast<float>(std::min(sum, sum * elapsed / total)));
  }
  const bool own_sectors = random.next() < 0.5;
  // The best sectors either equal the lap's own sectors or are each scaled by a factor drawn
  // between 0.97 and 1.0.
  for (double s : record.bestLap.sectors) record.bestSectors.push_back(own_sectors ? s : s * random.next(0.97, 1.0));
  if (!record.is_valid()) throw std::logic_error("bests_lap_record made an invalid record");
  return record;
}

analysis::BestLap sector_paced_lap(const std::vector<double>& sectors, const std::vector<float>& starts,
                                   float track_m, size_t first_metre) {
  analysis::BestLap lap;
  lap.sectors = sectors;
  std::vector<double> bounds;
  for (float s : starts) bounds.push_back(static_cast<double>(s) * track_m);
  bounds.push_back(track_m);
  const auto metres = static_cast<size_t>(std::floor(track_m));
  double done = 0.0;  // the elapsed time at the start of sector i
  size_t i = 0;
  for (size_t m = first_metre; m < first_metre + metres; ++m) {
    const double at = static_cast<double>(m);
    while (i + 1 < sectors.size() && at >= bounds[i + 1]) done += sectors[i++];
    lap.timeS.push_back(static_cast<float>(done + sectors[i] * (at - bounds[i]) / (bounds[i + 1] - bounds[i])));
  }
  return lap;
}

double sector_sum(const analysis::BestLap& lap) {
  double sum = 0.0;
  for (double s : lap.sectors) sum += s;
  return sum;
}

analysis::Bests expected_merge(const std::vector<analysis::Bests>& saved) {
  analysis::Bests merged = saved.at(0);
  for (const analysis::Bests& record : saved) {
    // With <=, a later record of equal sum replaces the earlier lap. Best sectors take the minimum
    // at each index, over as many sectors as the first record has.
    if (sector_sum(record.bestLap) <= sector_sum(merged.bestLap)) merged.bestLap = record.bestLap;
    for (size_t i = 0; i < merged.bestSectors.size(); ++i) {
      merged.bestSectors[i] = std::min(merged.bestSectors[i], record.bestSectors[i]);
    }
  }
  return merged;
}

}  // namespace revaz::test
