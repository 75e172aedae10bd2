/*
 * Grades sector times and keeps each car's row of marks. The ended sector's mark goes to
 * `current`, and a crossing of the start/finish line rotates the whole row into `previous`.
 */
#include "analysis/sectors/sector_focus.h"

namespace revaz::analysis {

uint8_t sector_status(double t, std::optional<double> session_best, std::optional<double> own_best) {
  // The session check comes first. With a session best of 30.000 and an own best of 30.500, a time
  // of 30.0008 gives 0, 30.300 gives 1 and 30.600 gives 2.
  if (session_best && t <= *session_best + kSectorTolerance) return 0;
  if (own_best && t > *own_best + kSectorTolerance) return 2;
  return 1;
}

void update_sector_focus(std::vector<SectorFocusRow>& rows, uint64_t car_idx, uint64_t sectors, uint64_t k,
                         std::optional<double> sector_time, std::optional<double> session_best) {
  if (rows.size() < car_idx + 1) rows.resize(car_idx + 1);
  SectorFocusRow& row = rows[car_idx];
  // A change in the sector count rebuilds the row, and its bests are lost too.
  if (row.cells.size() != sectors) {
    row.cells.assign(sectors, SectorCell{});
    for (uint64_t i = 0; i < sectors; ++i) row.cells[i].number = static_cast<uint8_t>(i + 1);
    row.bests.assign(sectors, std::nullopt);
  }
  const uint64_t ended = (k + sectors - 1) % sectors;
  if (sector_time) {
    const double t = *sector_time;
    const std::optional<double> old = row.bests[ended];
    // Graded against the best before this time, so the first time for a sector always gets 1
    // unless it matches the session best.
    const uint8_t status = sector_status(t, session_best, old);
    if (!old || !(*old < t)) row.bests[ended] = t;
    row.cells[ended].current = SectorMark{old ? std::optional<double>(t - *old) : std::nullopt, t, status};
  } else {
    row.cells[ended].current.reset();
  }
  // Runs after the ended sector, the last one for k == 0, was written, so the finished lap's last
  // mark moves to `previous` with the rest.
  if (k == 0) {
    for (SectorCell& cell : row.cells) {
      cell.previous = cell.current;
      cell.current.reset();
    }
  }
}

void clear_sector_marks(SectorFocusRow& row) {
  for (SectorCell& cell : row.cells) {
    cell.current.reset();
    cell.previous.reset();
  }
}

}  // namespace revaz::analysis
