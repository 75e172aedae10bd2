// The bests hooks driven directly: session resets with hand-built frames, completed laps with
// hand-built traces and marks, and the store in a temporary data folder.
#include "analysis/bests/bests_tracker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/bests/bests_files.h"
#include "platform/file.h"
#include "sim/sim_frame.h"
#include "support/bests_laps.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace revaz::analysis {
namespace {

using test::fs_path;

namespace fs = std::filesystem;
using Marks = std::vector<std::optional<SectorMark>>;

constexpr float kTrackM = 600.5f;  // 600 metre times
const std::vector<float> kStarts = {0.0f, 0.4f, 0.7f};
const BestsKey kKey{"formulavee", "tsukuba 1kouter", ""};

const std::string kInvalidDataWarning = "No se pudieron leer/guardar los mejores hist\u00f3ricos (InvalidData).\n";
// A save that finds the store's lock taken.
const std::string kLockedWarning = "No se pudieron leer/guardar los mejores hist\u00f3ricos (Other).\n";

// A frame that makes kKey, with the track length and sector starts above.
sim::SimFrame session_frame() {
  sim::SimFrame frame;
  frame.player_car.emplace();
  frame.player_car->car_path = kKey.carPath;
  frame.track_name = kKey.trackName;
  frame.track_config_name = kKey.config;
  frame.track_length_m = kTrackM;
  frame.sector_starts = kStarts;
  return frame;
}

// A lap of kTrackM whose metre times follow its own sector times, so laps of equal sum still
// differ, and whose last metre time stays below the sum.
BestLap make_lap(const std::vector<double>& sectors) { return test::sector_paced_lap(sectors, kStarts, kTrackM, 0); }

Marks marks_of(const std::vector<double>& sectors) {
  Marks marks;
  for (double t : sectors) marks.push_back(SectorMark{std::nullopt, t, 1});
  return marks;
}

Bests make_record(const BestLap& lap, const std::vector<double>& best_sectors) {
  Bests record;
  record.key = kKey;
  record.trackM = kTrackM;
  record.sectorStarts = kStarts;
  record.bestLap = lap;
  record.bestSectors = best_sectors;
  return record;
}

// A tracker with a data folder in a temporary folder, its warnings collected.
struct Session {
  test::TempDir dir;
  std::string data = dir.file("data");
  BestsTracker tracker;
  std::string warnings;

  Session() {
    tracker.data_folder = data;
    tracker.warn = [this](std::string_view text) { warnings += text; };
  }

  void start(const sim::SimFrame& frame = session_frame(), std::span<const float> starts = kStarts) {
    load_session_bests(tracker, frame, starts);
  }

  // The lap as it completes: offered with its cleanliness, a trace of its metre times and marks.
  void complete(const BestLap& lap, const Marks& marks, bool clean = true, bool valid = true) {
    tracker.previous_lap_clean = clean;
    LapTrace trace;
    trace.time = lap.timeS;
    trace.valid = valid;
    update_bests_after_lap(tracker, trace, marks);
  }
  void complete(const BestLap& lap) { complete(lap, marks_of(lap.sectors)); }

  // What another saver (another program, or an earlier file) leaves in the store.
  void store(const Bests& record) {
    auto saved = save_bests(data, record);
    ASSERT_TRUE(saved) << saved.error().message();
  }

  std::optional<Bests> on_disk() const {
    auto loaded = load_bests(data, kKey);
    EXPECT_TRUE(loaded) << loaded.error().message();
    return loaded ? *loaded : std::nullopt;
  }

  std::string lock_path() const {
    std::string path = bests_file_path(data, kKey);
    return path.replace(path.size() - 5, 5, ".lock");
  }
};

// Holds the store's lock for the key, so that every save of the tracker fails meanwhile.
std::optional<platform::File> take_lock(const Session& s) {
  auto lock = platform::File::open_or_create(s.lock_path());
  if (!lock) {
    ADD_FAILURE() << lock.error().text();
    return std::nullopt;
  }
  if (!lock->try_lock_exclusive()) {
    ADD_FAILURE() << "the lock is taken";
    return std::nullopt;
  }
  return std::move(*lock);
}

TEST(BestsTracker, FirstValidatedLapOfAKeyIsSavedAsANewRecord) {
  Session s;
  s.start();
  EXPECT_FALSE(s.tracker.stored);
  EXPECT_FALSE(s.tracker.reference);

  const BestLap lap = make_lap({30.0, 25.0, 35.0});
  s.complete(lap);
  EXPECT_EQ(s.tracker.validated_laps, 1u);
  EXPECT_EQ(s.tracker.bests_failures, 0u);
  EXPECT_EQ(s.warnings, "");

  const Bests expected = make_record(lap, lap.sectors);
  EXPECT_EQ(s.on_disk(), expected);
  EXPECT_EQ(s.tracker.stored, expected);
  EXPECT_FALSE(s.tracker.dirty);
  EXPECT_EQ(s.tracker.session_best_sectors, lap.sectors);
  ASSERT_TRUE(s.tracker.session_best);
  EXPECT_EQ(s.tracker.session_best->best_lap, lap);
  EXPECT_EQ(s.tracker.last_lap, s.tracker.session_best);
  ASSERT_TRUE(s.tracker.reference);
  EXPECT_EQ(s.tracker.reference->best_lap, lap);
  ASSERT_EQ(s.tracker.reference->rows.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.tracker.reference->rows[i]) << i;
    EXPECT_EQ(s.tracker.reference->rows[i]->reference_time, lap.sectors[i]) << i;
  }
  // The stored best lap is the session's own lap: the reference did not come from the store.
  EXPECT_EQ(s.tracker.reference_from_store, false);
}

TEST(BestsTracker, LapsThatAreNotOfferedOrDoNotFitAreNeitherCountedNorSaved) {
  const BestLap lap = make_lap({30.0, 25.0, 35.0});
  BestLap late_last_metre = lap;
  late_last_metre.timeS.back() = 91.5f;  // the sector sum is 90 s
  BestLap short_trace = lap;
  short_trace.timeS.pop_back();
  const Marks marks = marks_of(lap.sectors);
  Marks untimed = marks;
  untimed[1].reset();  // as after a crossing reset in the middle of the lap

  struct Case {
    std::string what;
    BestLap lap;
    Marks marks;
    bool clean = true;
    bool valid = true;
    std::optional<float> track_length = kTrackM;
    bool still_offered = false;  // the cleanliness flag survives for the next trace
  };
  const Case cases[] = {
      {"a sector without a time", lap, untimed},
      {"a lap that was not clean", lap, marks, false},
      {"a lap trace that is not valid", lap, marks, true, false, kTrackM, true},
      {"a session without a valid track length", lap, marks, true, true, 99.0f},
      // The record would not validate, and every later save of the session would fail.
      {"the last metre more than 1 s after the sector sum", late_last_metre, marks},
      {"a trace one metre short of the track", short_trace, marks},
  };
  for (const auto& c : cases) {
    Session s;
    sim::SimFrame frame = session_frame();
    frame.track_length_m = c.track_length;
    s.start(frame);
    s.complete(c.lap, c.marks, c.clean, c.valid);
    EXPECT_EQ(s.tracker.validated_laps, 0u) << c.what;
    EXPECT_EQ(s.tracker.previous_lap_clean, c.still_offered) << c.what;
    EXPECT_TRUE(s.tracker.session_best_sectors.empty()) << c.what;
    EXPECT_FALSE(s.tracker.last_lap) << c.what;
    EXPECT_FALSE(s.tracker.session_best) << c.what;
    EXPECT_FALSE(s.tracker.reference) << c.what;
    EXPECT_FALSE(s.tracker.stored) << c.what;
    EXPECT_EQ(s.tracker.bests_failures, 0u) << c.what;
    EXPECT_EQ(s.warnings, "") << c.what;
    EXPECT_FALSE(fs::exists(fs_path(s.data))) << c.what;
  }
}

TEST(BestsTracker, ALapTraceIsCountedOnce) {
  Session s;
  s.start();
  const BestLap lap = make_lap({30.0, 25.0, 35.0});
  LapTrace trace;
  trace.time = lap.timeS;
  trace.valid = true;
  s.tracker.previous_lap_clean = true;
  update_bests_after_lap(s.tracker, trace, marks_of(lap.sectors));
  update_bests_after_lap(s.tracker, trace, marks_of(lap.sectors));
  EXPECT_EQ(s.tracker.validated_laps, 1u);
  EXPECT_FALSE(s.tracker.previous_lap_clean);
}

TEST(BestsTracker, WithoutDataFolderOrKeyLapsAreCountedAndNothingIsWritten) {
  sim::SimFrame without_car = session_frame();
  without_car.player_car.reset();
  sim::SimFrame blank_car_path = session_frame();
  blank_car_path.player_car->car_path = "";
  struct Case {
    std::string what;
    bool data_folder;
    sim::SimFrame frame;
    bool record_kept;  // a record made from the lap, waiting in memory
  };
  const Case cases[] = {
      {"no data folder", false, session_frame(), true},
      {"no player car", true, without_car, false},
      {"a player car without a car path", true, blank_car_path, false},
  };
  const BestLap first = make_lap({30.0, 25.0, 35.0});
  const BestLap second = make_lap({29.5, 25.5, 35.5});
  for (const auto& c : cases) {
    Session s;
    if (!c.data_folder) s.tracker.data_folder.reset();
    s.start(c.frame);
    s.complete(first);
    s.complete(second);
    EXPECT_EQ(s.tracker.validated_laps, 2u) << c.what;
    EXPECT_EQ(s.tracker.bests_failures, 0u) << c.what;
    EXPECT_EQ(s.warnings, "") << c.what;
    ASSERT_TRUE(s.tracker.last_lap) << c.what;
    EXPECT_EQ(s.tracker.last_lap->best_lap, second) << c.what;
    ASSERT_TRUE(s.tracker.session_best) << c.what;
    EXPECT_EQ(s.tracker.session_best->best_lap, first) << c.what;  // 90 s each: the first stays
    EXPECT_EQ(s.tracker.session_best_sectors, (std::vector<double>{29.5, 25.0, 35.0})) << c.what;
    EXPECT_EQ(s.tracker.stored.has_value(), c.record_kept) << c.what;
    EXPECT_EQ(s.tracker.dirty, c.record_kept) << c.what;
    EXPECT_TRUE(fs::is_empty(s.dir.path())) << c.what;
  }
}

TEST(BestsTracker, AResetToTheSameCombinationMergesTheUnsavedLapIntoTheFileReadAgain) {
  Session s;
  const BestLap stored_lap = make_lap({30.0, 30.0, 30.0});
  s.store(make_record(stored_lap, {29.5, 30.0, 30.0}));
  s.start();
  ASSERT_TRUE(s.tracker.stored);
  EXPECT_EQ(s.tracker.reference_from_store, true);

  // A faster lap while the store is locked: merged in memory, not saved.
  const BestLap unsaved = make_lap({29.0, 30.5, 30.25});  // 89.75 s
  {
    const auto lock = take_lock(s);
    s.complete(unsaved);
  }
  EXPECT_EQ(s.tracker.bests_failures, 1u);
  EXPECT_EQ(s.warnings, kLockedWarning);
  EXPECT_TRUE(s.tracker.dirty);
  EXPECT_EQ(s.tracker.stored, make_record(unsaved, {29.0, 30.0, 30.0}));

  // Meanwhile another saver stores a lap slower than ours with a faster middle sector.
  const BestLap elsewhere = make_lap({30.25, 29.75, 30.0});  // 90 s
  s.store(make_record(elsewhere, {30.25, 29.25, 30.0}));
  const std::optional<Bests> before_reset = s.on_disk();
  ASSERT_TRUE(before_reset);

  // The same car, track, length and splits: the file is read again and the unsaved lap and
  // sectors are merged into what it holds now.
  s.start();
  const Bests merged = make_record(unsaved, {29.0, 29.25, 30.0});
  EXPECT_EQ(s.tracker.stored, merged);
  EXPECT_TRUE(s.tracker.dirty);
  EXPECT_EQ(s.tracker.reference_from_store, true);
  ASSERT_TRUE(s.tracker.reference);
  EXPECT_EQ(s.tracker.reference->best_lap, unsaved);
  EXPECT_FALSE(s.tracker.session_best);
  EXPECT_FALSE(s.tracker.last_lap);
  EXPECT_EQ(s.on_disk(), before_reset);  // nothing saved at the reset

  // The next validated lap saves the merged record, although it improves nothing itself.
  s.complete(make_lap({31.0, 31.0, 31.0}));
  EXPECT_EQ(s.tracker.validated_laps, 2u);
  EXPECT_FALSE(s.tracker.dirty);
  EXPECT_EQ(s.on_disk(), merged);
  EXPECT_EQ(s.tracker.bests_failures, 1u);
  EXPECT_EQ(s.warnings, kLockedWarning);
}

TEST(BestsTracker, AResetToAnotherCombinationDropsTheUnsavedLap) {
  sim::SimFrame other_car = session_frame();
  other_car.player_car->car_path = "mx5";
  sim::SimFrame other_length = session_frame();
  other_length.track_length_m = 600.75f;
  sim::SimFrame without_car = session_frame();
  without_car.player_car.reset();
  const std::vector<float> other_starts = {0.0f, 0.4f, 0.75f};
  struct Case {
    std::string what;
    sim::SimFrame frame;
    std::vector<float> starts;
  };
  const Case cases[] = {
      {"another car", other_car, kStarts},
      {"another track length", other_length, kStarts},
      {"another split layout", session_frame(), other_starts},
      {"no player car", without_car, kStarts},
  };
  const BestLap stored_lap = make_lap({30.0, 30.0, 30.0});
  const Bests stored = make_record(stored_lap, {29.5, 30.0, 30.0});
  for (const auto& c : cases) {
    Session s;
    s.store(stored);
    s.start();
    {
      const auto lock = take_lock(s);
      s.complete(make_lap({29.0, 30.5, 30.25}));
    }
    ASSERT_TRUE(s.tracker.dirty) << c.what;

    s.start(c.frame, c.starts);
    EXPECT_FALSE(s.tracker.stored) << c.what;
    EXPECT_FALSE(s.tracker.dirty) << c.what;
    EXPECT_FALSE(s.tracker.reference) << c.what;
    EXPECT_EQ(s.tracker.reference_from_store, std::nullopt) << c.what;
    EXPECT_EQ(s.tracker.sector_starts, c.starts) << c.what;

    // Back to the first combination: only what the file holds.
    s.start();
    EXPECT_EQ(s.tracker.stored, stored) << c.what;
    EXPECT_FALSE(s.tracker.dirty) << c.what;
    EXPECT_EQ(s.on_disk(), stored) << c.what;
  }
}

TEST(BestsTracker, AStoredRecordThatDoesNotFitIsSkippedAndEverySaveOverItFails) {
  Bests other_length = make_record(make_lap({30.0, 30.0, 30.0}), {30.0, 30.0, 30.0});
  other_length.trackM = 700.5f;
  other_length.bestLap.timeS.resize(700, other_length.bestLap.timeS.back());
  Bests other_splits = make_record(make_lap({30.0, 30.0, 30.0}), {30.0, 30.0, 30.0});
  other_splits.sectorStarts = {0.0f, 0.5f, 0.7f};
  struct Case {
    std::string what;
    std::optional<Bests> record;  // none: a file that is not a record at all
    uint64_t failures_at_load;
  };
  const Case cases[] = {
      {"another track length", other_length, 0},
      {"another split layout", other_splits, 0},
      {"a file that does not parse", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    Session s;
    const std::string file = bests_file_path(s.data, kKey);
    if (c.record) {
      s.store(*c.record);
    } else {
      fs::create_directories(fs_path(file).parent_path());
      const std::string garbage = "{\"version\": 1, \"key\":";
      test::write_file(file, {reinterpret_cast<const uint8_t*>(garbage.data()), garbage.size()});
    }
    const std::vector<uint8_t> bytes = test::read_file(file);

    s.start();
    EXPECT_FALSE(s.tracker.stored) << c.what;
    EXPECT_FALSE(s.tracker.reference) << c.what;
    EXPECT_EQ(s.tracker.bests_failures, c.failures_at_load) << c.what;
    EXPECT_EQ(s.warnings, c.failures_at_load > 0 ? kInvalidDataWarning : "") << c.what;

    // The first validated lap makes a record that the store refuses to put over the file; the
    // next lap tries again although it improves nothing. One warning, every failure counted.
    s.complete(make_lap({30.0, 25.0, 35.0}));
    s.complete(make_lap({31.0, 26.0, 36.0}));
    EXPECT_EQ(s.tracker.validated_laps, 2u) << c.what;
    EXPECT_EQ(s.tracker.bests_failures, c.failures_at_load + 2) << c.what;
    EXPECT_EQ(s.warnings, kInvalidDataWarning) << c.what;
    EXPECT_TRUE(s.tracker.dirty) << c.what;
    EXPECT_EQ(test::read_file(file), bytes) << c.what;
  }
}

TEST(BestsTracker, ReferenceSessionBestAndLastLapFollowTheLaps) {
  Session s;
  // Sector times in quarters of a second, so equal totals are equal in f64 too.
  const BestLap stored_lap = make_lap({30.0, 30.0, 30.0});  // 90
  const BestLap a = make_lap({30.5, 30.5, 30.5});           // 91.5
  const BestLap b = make_lap({30.0, 31.0, 30.5});           // 91.5
  const BestLap c = make_lap({29.5, 29.75, 29.75});         // 89
  const BestLap d = make_lap({28.75, 30.5, 29.75});         // 89, a faster first sector
  const BestLap elsewhere = make_lap({29.0, 29.5, 29.5});   // 88, saved by someone else
  const BestLap f = make_lap({28.5, 30.5, 30.0});           // 89, a faster first sector
  const BestLap g = make_lap({29.0, 29.5, 29.25});          // 87.75
  s.store(make_record(stored_lap, {29.0, 29.0, 29.0}));
  s.start();
  ASSERT_TRUE(s.tracker.reference);
  EXPECT_EQ(s.tracker.reference->best_lap, stored_lap);
  EXPECT_EQ(s.tracker.reference_from_store, true);
  EXPECT_FALSE(s.tracker.session_best);
  EXPECT_FALSE(s.tracker.last_lap);

  struct Step {
    std::string what;
    const BestLap* lap;
    const BestLap* saved_elsewhere_before;
    const BestLap* session_best;
    const BestLap* reference;
    bool reference_from_store;
    const BestLap* stored_best_lap;
  };
  const Step steps[] = {
      {"slower than the stored lap", &a, nullptr, &a, &stored_lap, true, &stored_lap},
      {"as fast as the session's best: the first stays", &b, nullptr, &a, &stored_lap, true, &stored_lap},
      // Saved, and the stored best lap is now the session's own.
      {"faster than the stored lap", &c, nullptr, &c, &c, false, &c},
      {"as fast as the reference, with a better sector", &d, nullptr, &c, &c, false, &c},
      // The save merges a faster lap from the file: the reference is the stored one again.
      {"a better sector while the file got a faster lap", &f, &elsewhere, &c, &elsewhere, true, &elsewhere},
      {"faster than everything", &g, nullptr, &g, &g, false, &g},
  };
  for (const auto& step : steps) {
    if (const BestLap* other = step.saved_elsewhere_before) s.store(make_record(*other, other->sectors));
    s.complete(*step.lap);
    ASSERT_TRUE(s.tracker.last_lap) << step.what;
    EXPECT_EQ(s.tracker.last_lap->best_lap, *step.lap) << step.what;
    ASSERT_TRUE(s.tracker.session_best) << step.what;
    EXPECT_EQ(s.tracker.session_best->best_lap, *step.session_best) << step.what;
    ASSERT_TRUE(s.tracker.reference) << step.what;
    EXPECT_EQ(s.tracker.reference->best_lap, *step.reference) << step.what;
    EXPECT_EQ(s.tracker.reference_from_store, step.reference_from_store) << step.what;
    const std::optional<Bests> disk = s.on_disk();
    ASSERT_TRUE(disk) << step.what;
    EXPECT_EQ(disk->bestLap, *step.stored_best_lap) << step.what;
    EXPECT_FALSE(s.tracker.dirty) << step.what;
  }
  EXPECT_EQ(s.tracker.validated_laps, 6u);
  EXPECT_EQ(s.tracker.bests_failures, 0u);
  EXPECT_EQ(s.tracker.session_best_sectors, (std::vector<double>{28.5, 29.5, 29.25}));
  EXPECT_EQ(s.on_disk()->bestSectors, (std::vector<double>{28.5, 29.0, 29.0}));

  // A new session of the same combination starts from the store alone.
  s.start();
  EXPECT_FALSE(s.tracker.session_best);
  EXPECT_FALSE(s.tracker.last_lap);
  EXPECT_TRUE(s.tracker.session_best_sectors.empty());
  ASSERT_TRUE(s.tracker.reference);
  EXPECT_EQ(s.tracker.reference->best_lap, g);
  EXPECT_EQ(s.tracker.reference_from_store, true);
  EXPECT_EQ(s.tracker.stored, s.on_disk());
}

}  // namespace
}  // namespace revaz::analysis
