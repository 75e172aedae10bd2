#include "support/bests_laps.h"

#include <algorithm>
#include <stdexcept>

#include "support/synthetic_laps.h"

namespace revaz::test {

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
  for (double s : record.bestLap.sectors) record.bestSectors.push_back(own_sectors ? s : s * random.next(0.97, 1.0));
  if (!record.is_valid()) throw std::logic_error("bests_lap_record made an invalid record");
  return record;
}

double sector_sum(const analysis::BestLap& lap) {
  double sum = 0.0;
  for (double s : lap.sectors) sum += s;
  return sum;
}

analysis::Bests expected_merge(const std::vector<analysis::Bests>& saved) {
  analysis::Bests merged = saved.at(0);
  for (const analysis::Bests& record : saved) {
    if (sector_sum(record.bestLap) <= sector_sum(merged.bestLap)) merged.bestLap = record.bestLap;
    for (size_t i = 0; i < merged.bestSectors.size(); ++i) {
      merged.bestSectors[i] = std::min(merged.bestSectors[i], record.bestSectors[i]);
    }
  }
  return merged;
}

}  // namespace revaz::test
