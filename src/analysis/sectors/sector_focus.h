// Sector focus results: for every car of the session, the outcome of each sector it timed (the
// time, its difference to the car's own best for that sector, and a three-level status), for the
// lap in progress and the previous lap. Status 0: within 0.001 s of the session's best for the
// sector over all cars; 1: the car's first time for it or within 0.001 s of its own best; 2: any
// other time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace revaz::analysis {

struct SectorMark {
  std::optional<double> delta;  // the time minus the car's best before it; none without a best
  double time = 0.0;
  uint8_t status = 0;

  bool operator==(const SectorMark&) const = default;
};

struct SectorCell {
  std::optional<SectorMark> current;   // the lap in progress
  std::optional<SectorMark> previous;  // the same sector on the previous lap
  uint8_t number = 0;                  // counted from 1

  bool operator==(const SectorCell&) const = default;
};

struct SectorFocusRow {
  std::vector<SectorCell> cells;               // one per sector
  std::vector<std::optional<double>> bests;    // the car's best per sector in this session
};

struct SectorResults {
  std::vector<SectorFocusRow> rows;  // by car index
  double session_time = 0.0;         // of the last frame timed
  uint32_t tick = 0;
};

// Grading tolerance, s.
inline constexpr double kSectorTolerance = 0.001;

// The status of a time t against the session's best B and the car's earlier best.
uint8_t sector_status(double t, std::optional<double> session_best, std::optional<double> own_best);

// Records one crossing of line k by a car: the mark of the sector that ended (absent without a
// time); at the start/finish line every current mark moves to `previous`. `session_best` is the
// best of the ended sector over all cars, this time included.
void update_sector_focus(std::vector<SectorFocusRow>& rows, uint64_t car_idx, uint64_t sectors, uint64_t k,
                         std::optional<double> sector_time, std::optional<double> session_best);

// Removes every mark of the row; its bests stay.
void clear_sector_marks(SectorFocusRow& row);

}  // namespace revaz::analysis
