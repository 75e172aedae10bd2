/*
 * Keeps a session's best-lap state in step with the bests store. load_session_bests runs at each
 * session reset: it clears the per-lap state, keeps the stored record and reference only when key,
 * length and sector starts are unchanged, then loads the record for the key and merges any unsaved
 * change into it. update_bests_after_lap then takes each clean, fully timed lap whose trace fits
 * the layout, updates the session bests and the reference lap, merges the lap into the stored
 * record and saves it when it changed. Store failures go through report_failure and never stop
 * either function.
 */
#include "analysis/bests/bests_tracker.h"

#include <cmath>
#include <cstdio>

#include "analysis/bests/bests_files.h"

namespace revaz::analysis {

void write_to_standard_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  // Flushed at once so the warning shows before any later output.
  std::fflush(stderr);
}

void BestsTracker::report_failure(const BestsError& error) {
  // Only the first failure is reported; an empty WarningSink suppresses the text while failures
  // are still counted.
  if (bests_failures == 0 && warn) {
    std::string text = "No se pudieron leer/guardar los mejores hist\u00f3ricos (";
    text += platform::io_error_kind_name(error.kind);
    text += ").\n";
    warn(text);
  }
  ++bests_failures;
}

void load_session_bests(BestsTracker& t, const sim::SimFrame& frame, std::span<const float> starts) {
  const std::optional<BestsKey> key = bests_key_from_frame(frame);
  const std::optional<float> length = valid_track_length(frame);
  // Compared before the fields are overwritten below; a missing key or length equals another
  // missing one.
  const bool same = key == t.session_key && length == t.track_length && same_floats(starts, t.sector_starts);
  t.session_key = key;
  t.track_length = length;
  t.sector_starts.assign(starts.begin(), starts.end());
  t.session_best.reset();
  t.last_lap.reset();
  t.session_best_sectors.clear();
  t.lap_clean = false;
  t.previous_lap_clean = false;
  // Only a reset to another key, length or split layout drops the record and any unsaved change.
  if (!same) {
    t.stored.reset();
    t.reference.reset();
    t.reference_from_store.reset();
    t.dirty = false;
  }
  if (!t.data_folder || !key || !length) return;
  auto loaded = load_bests(*t.data_folder, *key);
  if (!loaded) {
    t.report_failure(loaded.error());
    return;
  }
  // Success with no record means nothing is stored for this key yet.
  if (!*loaded) return;
  Bests record = std::move(**loaded);
  // A record of another length or split layout is not this session's; saving over it later fails.
  if (!(record.trackM == *length) || !same_floats(record.sectorStarts, starts)) return;
  // An unsaved record from before the reset is folded into the reread one, so its laps are not
  // lost.
  if (t.dirty && t.stored) record.merge(*t.stored);
  t.reference = std::make_shared<const SectorHistory>(SectorHistory::from_best_lap(record.bestLap, starts, *length));
  t.stored = std::move(record);
  t.reference_from_store = true;
}

void update_bests_after_lap(BestsTracker& t, const LapTrace& trace,
                            std::span<const std::optional<SectorMark>> previous_marks) {
  if (!t.previous_lap_clean || !trace.valid) return;
  // Cleared before the checks below, so a lap that fails them is not offered again.
  t.previous_lap_clean = false;  // one completed lap is offered once
  std::optional<std::vector<double>> sectors = lap_sector_times(previous_marks);
  if (!sectors || !t.track_length) return;
  BestLap lap{*sectors, trace.time};
  // Sector times and a trace that disagree would make the stored record invalid, and every later
  // save of the session would then fail, good laps included.
  if (!lap.is_valid(t.sector_starts.size(), *t.track_length)) return;
  ++t.validated_laps;
  if (t.session_best_sectors.empty()) {
    t.session_best_sectors = *sectors;
  } else {
    keep_smaller_sector_times(t.session_best_sectors, *sectors);
  }
  auto history =
      std::make_shared<const SectorHistory>(SectorHistory::from_best_lap(lap, t.sector_starts, *t.track_length));
  t.last_lap = history;
  const double lap_total = lap.total();
  // For example, a lap of 30.1 + 29.8 + 31.0 = 90.9 s replaces a session best of 91.2 s; an equal
  // total keeps the older lap.
  if (!t.session_best || lap_total < t.session_best->best_lap.total()) t.session_best = history;
  if (!t.reference || lap_total < t.reference->best_lap.total()) {
    t.reference = history;
    t.reference_from_store = false;
  }
  if (t.stored) {
    // merge_lap comes first in the expression so it runs even when dirty is already true.
    t.dirty = t.stored->merge_lap(lap) || t.dirty;
  } else if (t.session_key) {
    // With no stored record, the lap itself becomes a new record, which is saved below.
    Bests record;
    record.version = 1;
    record.key = *t.session_key;
    record.trackM = *t.track_length;
    record.sectorStarts = t.sector_starts;
    record.bestLap = lap;
    record.bestSectors = *sectors;
    t.stored = std::move(record);
    t.dirty = true;
  }
  if (!t.dirty || !t.data_folder || !t.stored) return;
  auto saved = save_bests(*t.data_folder, *t.stored);
  if (!saved) {
    t.report_failure(saved.error());
    return;
  }
  // The record returned by the store replaces `stored`, and the reference is rebuilt from its best
  // lap.
  t.stored = std::move(*saved);
  t.reference = std::make_shared<const SectorHistory>(
      SectorHistory::from_best_lap(t.stored->bestLap, t.sector_starts, *t.track_length));
  // The flag is set to true unless the saved best lap is the session's best lap; in that case it
  // keeps its current value.
  if (!(t.session_best && t.session_best->best_lap == t.stored->bestLap)) t.reference_from_store = true;
  t.dirty = false;
}

}  // namespace revaz::analysis
