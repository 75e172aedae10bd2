// BestsTracker: connects the sector processor to the bests store. At every session reset it works
// out the session's key and loads the stored record; after every clean player lap with a valid
// trace and every sector timed it counts the lap, merges it into the record and saves. Store
// failures never stop the processing: they are counted, and the first one is reported once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/bests/bests_error.h"
#include "analysis/bests/bests_record.h"
#include "analysis/laps/lap_trace.h"
#include "analysis/sectors/sector_focus.h"
#include "analysis/sectors/sector_history.h"
#include "sim/sim_frame.h"

namespace revaz::analysis {

// Where the one-time warning goes (standard error unless a caller says otherwise).
using WarningSink = std::function<void(std::string_view)>;
void write_to_standard_error(std::string_view text);

struct BestsTracker {
  std::vector<float> sector_starts;
  std::vector<double> session_best_sectors;  // element-wise minimum over the session's validated laps
  std::optional<std::string> data_folder;    // without it nothing is loaded or saved
  std::optional<BestsKey> session_key;       // from bests_key_from_frame, so always valid
  std::optional<Bests> stored;               // loaded, made from the first lap, or as last saved
  std::optional<float> track_length;         // the session's valid track length
  std::shared_ptr<const SectorHistory> reference;     // the stored best lap, or a faster lap of the session
  std::shared_ptr<const SectorHistory> session_best;  // the fastest validated lap of the session
  std::shared_ptr<const SectorHistory> last_lap;      // the last validated lap
  uint64_t validated_laps = 0;
  uint64_t bests_failures = 0;
  int32_t lap_start_incidents = 0;
  bool lap_clean = false;
  bool previous_lap_clean = false;
  bool dirty = false;  // `stored` holds changes not saved yet
  std::optional<bool> reference_from_store;
  WarningSink warn = write_to_standard_error;

  // Counts a failure of the store, warning about the first one.
  void report_failure(const BestsError& error);
};

// At a session reset: the new session's key, length and starts; the stored record when it matches
// them. An unsaved change survives a reset to the same car, track, length and splits.
void load_session_bests(BestsTracker& tracker, const sim::SimFrame& frame, std::span<const float> starts);

// After a player lap whose trace came back: counts, merges and saves it when it was clean, every
// sector was timed, and its sector times and trace agree with the session's layout.
void update_bests_after_lap(BestsTracker& tracker, const LapTrace& trace,
                            std::span<const std::optional<SectorMark>> previous_marks);

}  // namespace revaz::analysis
