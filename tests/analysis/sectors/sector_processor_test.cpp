/*
 * Runs SectorProcessor over frames from the test support's PlayerLaps, stepped with drive and
 * drive_to and passed in through update. It then checks what the accessors report: crossing marks
 * and result rows, session and stored bests, validated laps, and failures in reading or saving the
 * stored record. The session tests fix when a frame resets the processor, and the starts tests fix
 * which split layouts are timed. The car tests cover how other cars enter the rows and the session
 * best. The bests tests cover when a lap counts and what reaches the data folder. The pairing
 * tests check that a stored lap keeps its own trace when lap numbers fall out of step.
 */
#include "analysis/sectors/sector_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/bests/bests_files.h"
#include "platform/file.h"
#include "support/sector_frames.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace revaz::analysis {
namespace {

using test::drive;
using test::into;
using test::kLapSectors;
using test::kLength;
using test::kSectorPlayerIdx;
using test::kStarts;
using test::kStep;
using test::kTick;
using test::PlayerLaps;
using test::session;
using test::times_of;

// A float that is not a number, used as a session time and as a sector start.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The key the session() frame yields; records saved under it are the ones the processor loads on
// its first frame.
const BestsKey kKey{"mx5 mx52016", "okayama", "full"};
// The whole warning text, trailing newline included, expected when reading or saving the record
// fails as InvalidData.
const char* const kInvalidDataWarning = "No se pudieron leer/guardar los mejores hist\u00f3ricos (InvalidData).\n";

// The sink keeps a reference to warnings, so the vector must outlive the processor that gets it.
WarningSink keep_in(std::vector<std::string>& warnings) {
  return [&warnings](std::string_view text) { warnings.emplace_back(text); };
}

// A valid stored record for the session's key with this lap.
Bests record(const std::vector<double>& sectors, float track_m = kLength) {
  Bests b;
  b.key = kKey;
  b.trackM = track_m;
  b.sectorStarts = kStarts;
  b.bestLap.sectors = sectors;
  double sum = 0.0;
  for (double s : sectors) sum += s;
  // One point per whole metre, e.g. 1000 points for a 1000 m track.
  const auto points = static_cast<size_t>(std::floor(track_m));
  // Times rise linearly from 0 in steps of sum / points, so the last point is one step short of
  // the lap time.
  for (size_t i = 0; i < points; ++i) b.bestLap.timeS.push_back(static_cast<float>(sum * i / points));
  // The per-sector bests equal the lap's sectors, so every part of the record agrees.
  b.bestSectors = sectors;
  return b;
}

std::optional<Bests> on_disk(const std::string& folder) {
  auto loaded = load_bests(folder, kKey);
  if (!loaded) {
    // ADD_FAILURE marks the test failed without stopping it; the nullopt lets the caller's own
    // checks go on.
    ADD_FAILURE() << "the stored record cannot be read: " << loaded.error().message();
    return std::nullopt;
  }
  return *loaded;
}

void write_text(const std::string& path, std::string_view text) {
  // Writes the text's bytes as they are; used to plant an unparsable record.
  test::write_file(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// An empty list counts as all absent.
bool all_absent(const std::vector<std::optional<SectorBest>>& bests) {
  for (const auto& b : bests) {
    if (b) return false;
  }
  return true;
}

bool all_timed(const std::vector<std::optional<SectorMark>>& marks) {
  for (const auto& m : marks) {
    if (!m) return false;
  }
  // An empty list is not all timed, so a layout that produced no marks cannot pass.
  return !marks.empty();
}

TEST(SectorProcessorSession, TheFirstFrameLoadsTheBestsAndTheSameFrameAgainChangesNothing) {
  test::TempDir dir;
  const std::string folder = test::utf8_of(dir.path());
  const Bests stored = record({7.0, 9.0, 11.0});
  ASSERT_TRUE(save_bests(folder, stored));
  std::vector<std::string> warnings;
  SectorProcessor p(folder, keep_in(warnings));
  PlayerLaps laps(session(), kLength, 1, 200.0, 100.0);

  // The first frame opens the session: it loads the stored record, makes it the reference, and
  // takes the key and the starts from the frame.
  p.update(laps.frame());
  ASSERT_TRUE(p.bests().stored.has_value());
  EXPECT_EQ(*p.bests().stored, stored);
  ASSERT_TRUE(p.bests().reference != nullptr);
  EXPECT_EQ(p.bests().reference->best_lap, stored.bestLap);
  EXPECT_EQ(p.bests().reference_from_store, std::optional<bool>(true));
  EXPECT_EQ(p.bests().session_key, std::optional<BestsKey>(kKey));
  EXPECT_EQ(p.sector_starts(), kStarts);
  EXPECT_EQ(p.current_lap(), std::optional<int32_t>(1));
  // No line has been crossed yet, so there are no rows.
  EXPECT_TRUE(p.results_snapshot().rows.empty());

  // 0.25 without a time, then 0.6 with the time of sector 1.
  drive(p, laps, 1, 600.0);
  const SectorResults before = p.results_snapshot();
  // Rows are indexed by car index, so the player's row exists only once the list reaches
  // kSectorPlayerIdx.
  ASSERT_GT(before.rows.size(), kSectorPlayerIdx);
  ASSERT_TRUE(before.rows[kSectorPlayerIdx].cells[1].current.has_value());
  const std::vector<std::optional<SectorMark>> marks = p.current_marks();
  ASSERT_TRUE(marks[1].has_value());

  // A reset would empty the rows; crossing 0.6 again would find no sector 0 before it and clear
  // the mark of sector 1.
  p.update(laps.frame());
  const SectorResults after = p.results_snapshot();
  ASSERT_EQ(after.rows.size(), before.rows.size());
  // Cells and bests compared whole, marks included, show that the repeated frame changed nothing.
  EXPECT_EQ(after.rows[kSectorPlayerIdx].cells, before.rows[kSectorPlayerIdx].cells);
  EXPECT_EQ(after.rows[kSectorPlayerIdx].bests, before.rows[kSectorPlayerIdx].bests);
  EXPECT_EQ(p.current_marks(), marks);
  EXPECT_TRUE(p.sector_bests()[1].has_value());
  // The record loaded without trouble, so no failure is counted and no warning is sent.
  EXPECT_EQ(p.bests_failures(), 0u);
  EXPECT_TRUE(warnings.empty());
}

// One change to a frame in the middle of lap 1, and whether it must reset the processor.
struct IdentityCase {
  const char* name;
  std::function<void(sim::SimFrame&)> change;  // on the next frame
  bool resets;
  bool repeat = false;  // the last frame again instead of the next one
};

// Tick and session time may stay equal but must not fall. A change in session number, player car
// index, replay flag, car path or id, track name (letter case counts), configuration, track id or
// track length resets. So does a missing player car index or car, or a length below 100 m.
TEST(SectorProcessorSession, ResetsOnlyWhenTheSessionCarOrTrackChanges) {
  const auto none = [](sim::SimFrame&) {};
  const std::vector<IdentityCase> cases = {
      {"the same frame again", none, false, true},
      {"the next frame", none, false},
      {"the same tick, later", [](sim::SimFrame& f) { --f.tick; }, false},
      {"the same session time, a later tick", [](sim::SimFrame& f) { f.session_time -= kTick; }, false},
      {"a lower tick", [](sim::SimFrame& f) { f.tick -= 2; }, true},
      {"a lower session time", [](sim::SimFrame& f) { f.session_time -= 2 * kTick; }, true},
      {"another session number", [](sim::SimFrame& f) { f.session_num = 1; }, true},
      {"no player car index", [](sim::SimFrame& f) { f.player_car_idx.reset(); }, true},
      {"another player car index", [](sim::SimFrame& f) { f.player_car_idx = 5; }, true},
      {"a replay", [](sim::SimFrame& f) { f.is_replay = true; }, true},
      {"another car path", [](sim::SimFrame& f) { f.player_car->car_path = "ff1600"; }, true},
      {"another car id", [](sim::SimFrame& f) { f.player_car->car_id = 68; }, true},
      {"the track name in other letter case", [](sim::SimFrame& f) { f.track_name = "Okayama"; }, true},
      {"another configuration", [](sim::SimFrame& f) { f.track_config_name = "short"; }, true},
      {"another track id", [](sim::SimFrame& f) { f.track_id = 167; }, true},
      {"another valid track length", [](sim::SimFrame& f) { f.track_length_m = 1200.0f; }, true},
      {"a track length below 100 m", [](sim::SimFrame& f) { f.track_length_m = 99.0f; }, true},
      {"no player car", [](sim::SimFrame& f) { f.player_car.reset(); }, true},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh processor without a data folder, so nothing is loaded or
    // saved.
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(session(), kLength, 1, 200.0, 100.0);
    p.update(laps.frame());
    // Driving to 650 m of lap 1 crosses 0.25 and 0.6, which gives sector 1 a session best that a
    // reset would lose.
    drive(p, laps, 1, 650.0);
    ASSERT_FALSE(p.results_snapshot().rows.empty());
    ASSERT_TRUE(p.sector_bests()[1].has_value());

    // repeat feeds the current frame again; otherwise the frame is the next step, one tick later.
    sim::SimFrame f = c.repeat ? laps.frame() : laps.step(kStep, kTick);
    // The change is made on this local copy only, so the frames PlayerLaps produces afterwards are
    // as before.
    c.change(f);
    p.update(f);
    // A reset empties the rows and the session's sector bests; the frame itself then only
    // primes the new crossing states.
    EXPECT_EQ(p.results_snapshot().rows.empty(), c.resets);
    // A reset also empties every sector best, while no reset keeps sector 1's.
    EXPECT_EQ(all_absent(p.sector_bests()), c.resets);
  }
}

// A 600-byte car path or a control character in the track name keeps a bests key from forming, yet
// laps are still timed.
TEST(SectorProcessorSession, AFrameThatCanGiveNoBestsKeyStillTimesAcrossFrames) {
  const std::vector<std::pair<const char*, std::function<void(sim::SimFrame&)>>> cases = {
      {"a car path of 600 bytes", [](sim::SimFrame& f) { f.player_car->car_path = std::string(600, 'c'); }},
      {"a control character in the track name", [](sim::SimFrame& f) { f.track_name = "okayama\x01"; }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    SectorProcessor p(test::utf8_of(dir.path()));
    sim::SimFrame base = session();
    change(base);
    PlayerLaps laps(base, kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    // Driving to the lap 2 line ends lap 1, which was driven whole from its start line.
    drive(p, laps, 2, 0.0);

    EXPECT_EQ(p.previous_lap(), std::optional<int32_t>(1));
    // times_of takes each mark's time; lap 1 gives the lap's own sector times.
    EXPECT_EQ(times_of(p.previous_marks()), kLapSectors);
    for (const auto& best : p.sector_bests()) EXPECT_TRUE(best.has_value());
    const SectorResults results = p.results_snapshot();
    ASSERT_GT(results.rows.size(), kSectorPlayerIdx);
    EXPECT_TRUE(results.rows[kSectorPlayerIdx].cells[2].previous.has_value());
    // Without a key the lap still counts, and nothing is written.
    EXPECT_EQ(p.validated_laps(), 1u);
    // Nothing is written, not even the bests folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

TEST(SectorProcessorSession, ANonFiniteSessionTimeResetsOnEveryOneOfItsFrames) {
  test::TempDir dir;
  const std::string folder = test::utf8_of(dir.path());
  // An unreadable stored record makes every reset show: each one loads it and fails.
  std::filesystem::create_directories(dir.path() / "bests");
  // The bests folder must exist for the unparsable record to be written at the path the processor
  // reads.
  write_text(bests_file_path(folder, kKey), "{");
  std::vector<std::string> warnings;
  SectorProcessor p(folder, keep_in(warnings));
  PlayerLaps laps(session(), kLength, 1, 200.0, 100.0);
  p.update(laps.frame());
  // The first frame's load fails once.
  EXPECT_EQ(p.bests_failures(), 1u);
  drive(p, laps, 1, 650.0);
  ASSERT_FALSE(p.results_snapshot().rows.empty());
  // Frames that do not reset do not load again.
  EXPECT_EQ(p.bests_failures(), 1u);

  for (uint64_t nan_frames = 1; nan_frames <= 2; ++nan_frames) {
    // Each NaN frame is a normal next step with only its session time replaced.
    sim::SimFrame f = laps.step(kStep, kTick);
    f.session_time = kNaN;
    p.update(f);
    // Each frame whose session time is not a number resets and reloads, so the failures count 2
    // and then 3.
    EXPECT_EQ(p.bests_failures(), 1u + nan_frames);
    EXPECT_TRUE(p.results_snapshot().rows.empty());
    EXPECT_TRUE(all_absent(p.sector_bests()));
    // The reset also drops the current lap number along with the rows and bests.
    EXPECT_FALSE(p.current_lap().has_value());
  }

  // Finite times again: no further reset, and the sectors are timed again.
  drive(p, laps, 2, 300.0);
  // The first finite frame after them does not reset, so the count stays at 3.
  EXPECT_EQ(p.bests_failures(), 3u);
  EXPECT_TRUE(p.sector_bests()[0].has_value());
  // Three failures of the same kind gave a single warning.
  EXPECT_EQ(warnings, std::vector<std::string>{kInvalidDataWarning});
}

// n starts spread evenly from 0, e.g. 4 gives 0, 0.25, 0.5 and 0.75.
std::vector<float> evenly(size_t n) {
  std::vector<float> starts;
  for (size_t i = 0; i < n; ++i) starts.push_back(static_cast<float>(i) / static_cast<float>(n));
  return starts;
}

// The cases fix the rules for starts: at least one and at most 64, the first equal to 0 (-0
// included), each above the one before it, all below 1, and none not a number.
TEST(SectorProcessorStarts, OnlyAcceptableStartsAreTimed) {
  struct Case {
    const char* name;
    std::vector<float> starts;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"two equal starts", {0.0f, 0.3f, 0.3f}, false},
      {"65 starts", evenly(65), false},
      {"64 starts", evenly(64), true},
      {"a first start of 0.01", {0.01f, 0.3f, 0.6f}, false},
      {"a start of 1.0", {0.0f, 0.5f, 1.0f}, false},
      {"a start that is not a number", {0.0f, kNaN}, false},
      {"falling starts", {0.0f, 0.6f, 0.3f}, false},
      {"no starts", {}, false},
      {"a first start of -0", {-0.0f, 0.5f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(test::sector_session_frame(kLength, c.starts), kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    // Driving into lap 2 crosses the line that ends lap 1, so an accepted layout has a full lap to
    // show.
    drive(p, laps, 2, 100.0);
    if (c.accepted) {
      EXPECT_EQ(p.sector_starts(), c.starts);
      // An accepted layout gives one mark per start, each with a time, and one validated lap.
      EXPECT_EQ(p.previous_marks().size(), c.starts.size());
      EXPECT_TRUE(all_timed(p.previous_marks()));
      EXPECT_EQ(p.validated_laps(), 1u);
      continue;
    }
    // A rejected layout times nothing and counts no lap.
    EXPECT_TRUE(p.sector_starts().empty());
    EXPECT_TRUE(p.sector_bests().empty());
    EXPECT_TRUE(p.results_snapshot().rows.empty());
    EXPECT_FALSE(p.current_lap().has_value());
    EXPECT_FALSE(p.previous_lap().has_value());
    EXPECT_EQ(p.validated_laps(), 0u);

    // The frames are still compared with the session: acceptable starts make a new one.
    laps.frame().sector_starts = kStarts;
    // The next step carrying kStarts opens a new session, which then times sector 1 of lap 2.
    drive(p, laps, 2, 650.0);
    EXPECT_EQ(p.sector_starts(), kStarts);
    EXPECT_EQ(p.current_lap(), std::optional<int32_t>(2));
    EXPECT_TRUE(p.sector_bests()[1].has_value());
  }
}

TEST(SectorProcessorStarts, AFourthStartResetsAndResizesEveryPerSectorList) {
  test::TempDir dir;
  std::vector<std::string> warnings;
  SectorProcessor p(test::utf8_of(dir.path()), keep_in(warnings));
  PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
  p.update(laps.frame());
  drive(p, laps, 2, 300.0);
  ASSERT_FALSE(p.results_snapshot().rows.empty());
  ASSERT_EQ(p.validated_laps(), 1u);

  const std::vector<float> four = {0.0f, 0.25f, 0.6f, 0.8f};
  // laps.frame() is changed in place, so the next step carries the four starts.
  laps.frame().sector_starts = four;
  // A new layout resets the session on this very frame.
  p.update(laps.step(kStep, kTick));
  EXPECT_EQ(p.sector_starts(), four);
  EXPECT_TRUE(p.results_snapshot().rows.empty());
  EXPECT_EQ(p.sector_bests().size(), 4u);
  EXPECT_TRUE(all_absent(p.sector_bests()));
  EXPECT_EQ(p.current_marks().size(), 4u);
  EXPECT_EQ(p.previous_marks().size(), 4u);
  EXPECT_EQ(p.personal_bests().size(), 4u);
  EXPECT_EQ(p.pb_traces().size(), 4u);
  // The live delta keeps one split per inner line: three for four starts.
  EXPECT_EQ(p.live_delta().reference_splits().size(), 3u);
  EXPECT_EQ(p.bests().sector_starts, four);
  // Another split layout is another record: the one just saved is not this session's.
  EXPECT_FALSE(p.bests().stored.has_value());
  EXPECT_FALSE(p.previous_lap().has_value());

  drive(p, laps, 4, 0.0);
  // The old layout's last sector, 10 s from 0.6 to the line, splits at 0.8 into 5 and 5.
  EXPECT_EQ(times_of(p.previous_marks()), (std::vector<double>{6.25, 8.75, 5.0, 5.0}));
  EXPECT_EQ(p.results_snapshot().rows[kSectorPlayerIdx].cells.size(), 4u);
  // The lap counts; saving it over the file of the other layout fails.
  EXPECT_EQ(p.validated_laps(), 2u);
  // A single warning, for the save that fails over the file written under the three-sector layout.
  EXPECT_EQ(warnings, std::vector<std::string>{kInvalidDataWarning});
}

TEST(SectorProcessorCars, ASkippedOrMissingCarLosesItsCrossingStateAndMarksButNotItsBests) {
  // Car 7 runs beside the player as the second car of the frame.
  constexpr uint32_t kOther = 7;
  struct Case {
    const char* name;
    std::function<void(std::vector<sim::CarEntry>&)> change;  // cars[1] is car 7
    bool skipped;
  };
  const std::vector<Case> cases = {
      {"a car as before", [](std::vector<sim::CarEntry>&) {}, false},
      {"car index 300", [](std::vector<sim::CarEntry>& c) { c[1].car_idx = 300; }, true},
      {"the pace car", [](std::vector<sim::CarEntry>& c) { c[1].is_pace_car = true; }, true},
      {"not in the world", [](std::vector<sim::CarEntry>& c) { c[1].track_surface = 0; }, true},
      {"lap fraction -1", [](std::vector<sim::CarEntry>& c) { c[1].lap_dist_pct = -1.0f; }, true},
      {"lap fraction 1", [](std::vector<sim::CarEntry>& c) { c[1].lap_dist_pct = 1.0f; }, true},
      {"lap -1", [](std::vector<sim::CarEntry>& c) { c[1].lap = -1; }, true},
      {"missing from the frame", [](std::vector<sim::CarEntry>& c) { c.pop_back(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimFrame base = session();
    sim::CarEntry& other = base.cars.emplace_back();
    other.car_idx = kOther;
    other.track_surface = 4;
    SectorProcessor p(std::nullopt);
    // Car 7 drives alongside the player.
    const auto alongside = [](const sim::SimFrame& f) {
      sim::SimFrame out = f;
      out.cars[1].lap = f.player->lap;
      out.cars[1].lap_dist_pct = f.player->lap_dist_pct;
      return out;
    };
    const auto feed = [&](const sim::SimFrame& f) { p.update(alongside(f)); };
    PlayerLaps laps(base, kLength, 1, 200.0, 100.0);
    feed(laps.frame());
    laps.drive_to(1, 650.0, kStep, kTick, feed);
    // Car 7 has a sector 1 mark before the changed frame.
    ASSERT_TRUE(p.results_snapshot().rows.at(kOther).cells[1].current.has_value());

    sim::SimFrame f = alongside(laps.step(kStep, kTick));
    // The change applies to this one frame; the frames fed afterwards show car 7 as before.
    c.change(f.cars);
    p.update(f);
    SectorResults results = p.results_snapshot();
    // A car index of 300 does not grow the rows up to it.
    EXPECT_LT(results.rows.size(), 300u);
    const SectorFocusRow& row = results.rows.at(kOther);
    EXPECT_EQ(row.cells[1].current.has_value(), !c.skipped);
    for (const SectorCell& cell : row.cells) {
      if (c.skipped) {
        // A skipped car loses every current and previous mark.
        EXPECT_FALSE(cell.current || cell.previous);
      }
    }
    // Its sector 1 best of 8.75 s survives the skip.
    EXPECT_EQ(row.bests[1], std::optional<double>(8.75));

    // Back in the frame: the state starts again, so the first line crossed gives no time.
    laps.drive_to(2, 300.0, kStep, kTick, feed);
    results = p.results_snapshot();
    const SectorFocusRow& later = results.rows.at(kOther);
    // After a skip, the start/finish crossing finds no sector start before it. Sector 3 therefore
    // gets no time and nothing moves to previous. Without a skip, sectors 2 and 3 of lap 1 are
    // there.
    EXPECT_EQ(later.cells[2].previous.has_value(), !c.skipped);
    EXPECT_EQ(later.cells[1].previous.has_value(), !c.skipped);
    EXPECT_TRUE(later.cells[0].current.has_value());
    EXPECT_EQ(later.bests[1], std::optional<double>(8.75));
    // The player's row is untouched by what happens to car 7.
    EXPECT_TRUE(results.rows.at(kSectorPlayerIdx).cells[2].previous.has_value());
  }
}

// Cars are graded in table order, so a car listed before the player sets the session best that
// then grades the player's time.
TEST(SectorProcessorCars, TheCarTableSetsTheSessionBestBeforeThePlayerIsGraded) {
  constexpr uint32_t kFast = 5;
  struct Case {
    const char* name;
    bool car_table;
    bool faster_car;
    double best;
    std::optional<uint32_t> holder;
    bool is_player;
    uint8_t player_status;
  };
  // The fast car takes 4.375 s for sector 1, half the player's 8.75 s, and holds the session best,
  // so the player's time grades 1. With no car table, the player's own crossing holds the best,
  // without a holder.
  const std::vector<Case> cases = {
      {"the player in the car table", true, false, 8.75, kSectorPlayerIdx, true, 0},
      {"a faster car listed first", true, true, 4.375, kFast, false, 1},
      {"no car table", false, false, 8.75, std::nullopt, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimFrame base = session(c.car_table);
    if (c.faster_car) {
      sim::CarEntry fast;
      fast.car_idx = kFast;
      fast.track_surface = 4;
      base.cars.insert(base.cars.begin(), fast);
    }
    SectorProcessor p(std::nullopt);
    // The fast car starts beside the player and covers 10 m a frame.
    int frames = 0;
    const auto feed = [&](const sim::SimFrame& f) {
      sim::SimFrame out = f;
      if (c.faster_car) {
        // The fast car's distance from the lap 1 start, 200 m plus 10 m a frame. Its lap adds the
        // whole track lengths covered, and its fraction is the remainder over the length.
        const double at = 200.0 + 10.0 * frames;
        out.cars[0].lap = 1 + static_cast<int32_t>(at / kLength);
        out.cars[0].lap_dist_pct = static_cast<float>(std::fmod(at, kLength) / kLength);
      }
      ++frames;
      p.update(out);
    };
    PlayerLaps laps(base, kLength, 1, 200.0, 100.0);
    feed(laps.frame());
    laps.drive_to(1, 600.0, kStep, kTick, feed);

    const std::optional<SectorBest>& best = p.sector_bests()[1];
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->time, c.best);
    EXPECT_EQ(best->is_player, c.is_player);
    EXPECT_EQ(best->holder.has_value(), c.holder.has_value());
    if (best->holder && c.holder) {
      EXPECT_EQ(best->holder->car_idx, *c.holder);
    }
    ASSERT_TRUE(p.current_marks()[1].has_value());
    EXPECT_EQ(p.current_marks()[1]->time, 8.75);
    EXPECT_EQ(p.current_marks()[1]->status, c.player_status);
    // No own best exists before this first sector 1 time, so there is no delta.
    EXPECT_FALSE(p.current_marks()[1]->delta.has_value());
  }
}

TEST(SectorProcessorBests, TheFirstValidatedLapWithoutAFileSavesANewRecord) {
  test::TempDir dir;
  const std::string folder = test::utf8_of(dir.path());
  std::vector<std::string> warnings;
  SectorProcessor p(folder, keep_in(warnings));
  PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
  p.update(laps.frame());
  drive(p, laps, 1, 995.0);
  EXPECT_EQ(p.validated_laps(), 0u);  // lap 0 was never started at the line

  // Crossing into lap 2 ends lap 1, which was started at the line, so it counts.
  drive(p, laps, 2, 0.0);
  EXPECT_EQ(p.validated_laps(), 1u);
  EXPECT_EQ(p.bests_failures(), 0u);
  EXPECT_TRUE(warnings.empty());
  const std::optional<Bests> saved = on_disk(folder);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->key, kKey);
  EXPECT_EQ(saved->trackM, kLength);
  EXPECT_EQ(saved->sectorStarts, kStarts);
  EXPECT_EQ(saved->bestLap.sectors, kLapSectors);
  EXPECT_EQ(saved->bestSectors, kLapSectors);
  // One time per metre from 0; metre 500 at 12.5 s is half of the 25 s lap.
  ASSERT_EQ(saved->bestLap.timeS.size(), 1000u);
  EXPECT_EQ(saved->bestLap.timeS.front(), 0.0f);
  EXPECT_FLOAT_EQ(saved->bestLap.timeS[500], 12.5f);
  // A save that worked leaves nothing dirty.
  EXPECT_FALSE(p.bests().dirty);
  EXPECT_EQ(p.bests().session_best_sectors, kLapSectors);

  // The lap is offered once: the frames up to the next line count nothing more.
  drive(p, laps, 2, 995.0);
  EXPECT_EQ(p.validated_laps(), 1u);
  // The next line crossing offers lap 2, and it counts.
  drive(p, laps, 3, 0.0);
  EXPECT_EQ(p.validated_laps(), 2u);
}

TEST(SectorProcessorBests, ALapThatIsNotWholeCleanAndConsistentCountsNothing) {
  struct Case {
    const char* name;
    // Drives lap 1 from 900 m into lap 0, spoiling it, up to the line that ends it at most.
    std::function<void(SectorProcessor&, PlayerLaps&)> lap_one;
  };
  const std::vector<Case> cases = {
      {"a crossing reset leaves a sector untimed",
       [](SectorProcessor& p, PlayerLaps& laps) {
         drive(p, laps, 1, 400.0);
         // A 2 s jump in session time between two frames.
         laps.frame().session_time += 2.0;
       }},
      {"an incident",
       [](SectorProcessor& p, PlayerLaps& laps) {
         drive(p, laps, 1, 400.0);
         // An incident counted during the lap spoils it.
         laps.frame().player->my_incidents = 1;
       }},
      {"the last frame before the line 40 m short of it (an invalid trace)",
       [](SectorProcessor& p, PlayerLaps& laps) {
         drive(p, laps, 1, 960.0);
         // One 40 m step taking 0.5 s, just before the line.
         p.update(laps.step(40.0, 0.5));
       }},
      // The first frame of the lap 29 m ahead of its fraction at a crawl: the recorder takes
      // the metres before it at that speed, so the trace's last metre comes some 19 s after
      // the lap's sector times add up to.
      {"sector times and trace that disagree",
       [](SectorProcessor& p, PlayerLaps& laps) {
         drive(p, laps, 0, 995.0);
         sim::SimFrame f = laps.step(kStep, kTick);
         f.player->lap_dist = 29.0f;
         f.player->speed = 1.5f;
         p.update(f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string folder = test::utf8_of(dir.path());
    SectorProcessor p(folder);
    PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    c.lap_one(p, laps);
    drive(p, laps, 2, 0.0);
    // A spoiled lap counts nothing, sets no session bests and writes no file.
    EXPECT_EQ(p.validated_laps(), 0u);
    EXPECT_TRUE(p.bests().session_best_sectors.empty());
    EXPECT_FALSE(p.bests().stored.has_value());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // The next lap is whole and counts.
    drive(p, laps, 3, 0.0);
    // Lap 2 is whole and clean, and it is saved with the lap's sector times.
    EXPECT_EQ(p.validated_laps(), 1u);
    EXPECT_EQ(p.bests_failures(), 0u);
    const std::optional<Bests> saved = on_disk(folder);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->bestLap.sectors, kLapSectors);
  }
}

TEST(SectorProcessorBests, LapsCountWithoutADataFolderOrAKeyAndNothingIsWritten) {
  struct Case {
    const char* name;
    bool folder;
    std::function<void(sim::SimFrame&)> change;
  };
  const std::vector<Case> cases = {
      {"no data folder", false, [](sim::SimFrame&) {}},
      {"no player car", true, [](sim::SimFrame& f) { f.player_car.reset(); }},
      {"a car path too long for a key", true, [](sim::SimFrame& f) { f.player_car->car_path = std::string(513, 'c'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // Without a folder the processor gets nullopt.
    SectorProcessor p(c.folder ? std::optional<std::string>(test::utf8_of(dir.path())) : std::nullopt);
    sim::SimFrame base = session();
    c.change(base);
    PlayerLaps laps(base, kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    drive(p, laps, 3, 0.0);
    // Laps 1 and 2 count and set session bests even though nothing can be saved.
    EXPECT_EQ(p.validated_laps(), 2u);
    EXPECT_EQ(p.bests_failures(), 0u);
    EXPECT_EQ(p.bests().session_best_sectors, kLapSectors);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

TEST(SectorProcessorBests, AResetToTheSameCombinationMergesTheUnsavedLapIntoTheFileAndSavesItLater) {
  test::TempDir dir;
  const std::string folder = test::utf8_of(dir.path());
  // A stored record at 10 s a sector, slower than the laps driven here.
  const Bests slow = record({10.0, 10.0, 10.0});
  ASSERT_TRUE(save_bests(folder, slow));
  std::vector<std::string> warnings;
  SectorProcessor p(folder, keep_in(warnings));
  PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
  p.update(laps.frame());
  ASSERT_EQ(p.bests().stored, std::optional<Bests>(slow));

  // Someone else improves sector 3 on disk, then holds the store's lock.
  Bests theirs = slow;
  // Another writer improves sector 3 to 9.0 on disk after the processor has loaded the record.
  theirs.bestSectors[2] = 9.0;
  ASSERT_TRUE(save_bests(folder, theirs));
  std::string lock_path = bests_file_path(folder, kKey);
  // The lock file's path is the record's path with its last five characters replaced by .lock.
  lock_path.replace(lock_path.size() - 5, 5, ".lock");
  auto lock = platform::File::open_or_create(lock_path);
  ASSERT_TRUE(lock);
  // While this lock is held, the processor's save fails.
  ASSERT_TRUE(lock->try_lock_exclusive());

  drive(p, laps, 2, 0.0);
  EXPECT_EQ(p.validated_laps(), 1u);
  // The failed save counts one failure, warns with Other and leaves the record dirty.
  EXPECT_EQ(p.bests_failures(), 1u);
  EXPECT_EQ(warnings, std::vector<std::string>{"No se pudieron leer/guardar los mejores hist\u00f3ricos (Other).\n"});
  EXPECT_TRUE(p.bests().dirty);

  // Only the session number changes: the same car, track, length and splits.
  laps.frame().session_num = 1;
  // This reset reloads the record and merges the unsaved lap into it. The lap becomes the best
  // lap, and per sector the lower time wins: 6.25 and 8.75 from the lap, 9.0 from the other
  // writer.
  p.update(laps.step(kStep, kTick));
  ASSERT_TRUE(p.bests().stored.has_value());
  EXPECT_EQ(p.bests().stored->bestLap.sectors, kLapSectors);
  EXPECT_EQ(p.bests().stored->bestSectors, (std::vector<double>{6.25, 8.75, 9.0}));
  // The merge is not on disk yet, so the record stays dirty.
  EXPECT_TRUE(p.bests().dirty);
  EXPECT_EQ(p.bests().reference_from_store, std::optional<bool>(true));
  ASSERT_TRUE(p.bests().reference != nullptr);
  EXPECT_EQ(p.bests().reference->best_lap.sectors, kLapSectors);

  // The next validated lap improves nothing; the merged record is saved with it.
  lock->close();
  drive(p, laps, 3, 0.0);
  drive(p, laps, 4, 0.0, 2 * kTick);
  // Of the two laps ended here one counts; it improves nothing, yet its save writes the merged
  // record.
  EXPECT_EQ(p.validated_laps(), 2u);
  // That save worked, so the failure count stays at 1.
  EXPECT_EQ(p.bests_failures(), 1u);
  EXPECT_FALSE(p.bests().dirty);
  const std::optional<Bests> saved = on_disk(folder);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->bestLap.sectors, kLapSectors);
  // The saved record keeps the other writer's sector 3 best.
  EXPECT_EQ(saved->bestSectors, (std::vector<double>{6.25, 8.75, 9.0}));
}

TEST(SectorProcessorBests, AStoredRecordOfAnotherLengthIsIgnoredAndEverySaveOverItFails) {
  test::TempDir dir;
  const std::string folder = test::utf8_of(dir.path());
  // The same key stored for a 1500 m track.
  const Bests other_length = record({7.0, 9.0, 11.0}, 1500.0f);
  ASSERT_TRUE(save_bests(folder, other_length));
  std::vector<std::string> warnings;
  SectorProcessor p(folder, keep_in(warnings));
  PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
  p.update(laps.frame());
  // A record of another length is ignored on load, without a failure or a warning.
  EXPECT_FALSE(p.bests().stored.has_value());
  EXPECT_EQ(p.bests_failures(), 0u);
  EXPECT_TRUE(warnings.empty());

  drive(p, laps, 2, 0.0);
  EXPECT_EQ(p.validated_laps(), 1u);
  EXPECT_EQ(p.bests_failures(), 1u);
  // Saving the first lap over it fails as InvalidData.
  EXPECT_EQ(warnings, std::vector<std::string>{kInvalidDataWarning});

  drive(p, laps, 3, 0.0);
  EXPECT_EQ(p.validated_laps(), 2u);
  EXPECT_EQ(p.bests_failures(), 2u);
  // The second failure sends no second warning.
  EXPECT_EQ(warnings.size(), 1u);
  // The file on disk is still the other length's record.
  EXPECT_EQ(on_disk(folder), std::optional<Bests>(other_length));
}

TEST(SectorProcessorBests, OfTwoLapsWithEqualTotalsTheFirstStaysTheSessionBestAndTheReference) {
  SectorProcessor p(std::nullopt);
  PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
  p.update(laps.frame());
  drive(p, laps, 2, 0.0);
  ASSERT_EQ(p.validated_laps(), 1u);
  const auto first = p.bests().session_best;
  ASSERT_TRUE(first != nullptr);
  // session_best and reference point at the same lap.
  EXPECT_EQ(p.bests().reference, first);

  // Lap 2: sector 1 faster by 3.125 s, sector 2 slower by as much (25 frames at twice the time).
  drive(p, laps, 2, 250.0, kTick / 2);
  drive(p, laps, 2, 375.0, 2 * kTick);
  drive(p, laps, 3, 0.0);
  ASSERT_EQ(p.validated_laps(), 2u);
  ASSERT_TRUE(p.bests().last_lap != nullptr);
  EXPECT_EQ(p.bests().last_lap->best_lap.sectors, (std::vector<double>{3.125, 11.875, 10.0}));
  // The tie keeps the earlier lap, the same object, as session best and reference.
  EXPECT_EQ(p.bests().session_best, first);
  EXPECT_EQ(p.bests().reference, first);
  EXPECT_EQ(p.bests().session_best->best_lap.sectors, kLapSectors);
  // The session best sectors take each sector's lower time across both laps.
  EXPECT_EQ(p.bests().session_best_sectors, (std::vector<double>{3.125, 8.75, 10.0}));
}

// ---- Pairing a lap's trace with its sector times ----------------------------------------------
// The simulator's lap number and the processor's own count of line crossings can fall out of
// step; every clean lap must still be stored, and only ever with its own trace.

// The player on in steps of `metres` taking `seconds` until `metres_into_lap` of lap `lap` as
// driven, every frame to the processor as `reported` rewrites it.
void drive_as(SectorProcessor& p, PlayerLaps& laps, int32_t lap, double metres_into_lap, double seconds,
              const std::function<void(sim::SimFrame&)>& reported) {
  // Each frame is copied, rewritten by reported and only then given to the processor; the
  // PlayerLaps state itself stays as driven.
  laps.drive_to(lap, metres_into_lap, kStep, seconds, [&](const sim::SimFrame& f) {
    sim::SimFrame shown = f;
    reported(shown);
    p.update(shown);
  });
}

// A stored best lap is one drive: its metre times at every inner sector line, counted from metre
// 0, match its sector times up to there within 0.05 s, and its last metre comes within a frame
// interval of their sum.
void expect_one_drive(const Bests& b, double frame_interval) {
  const std::vector<float>& t = b.bestLap.timeS;
  double elapsed = 0.0;
  for (size_t k = 1; k < b.sectorStarts.size(); ++k) {
    elapsed += b.bestLap.sectors[k - 1];
    // The line's distance in metres: its start fraction times the track length.
    const double x = static_cast<double>(b.sectorStarts[k]) * b.trackM;
    const auto i = static_cast<size_t>(x);
    // Linear interpolation between metres i and i + 1 at the line.
    const double at_line = t[i] + (x - static_cast<double>(i)) * (t[i + 1] - t[i]);
    // Times count from the trace's first metre, hence the subtraction of t[0].
    EXPECT_NEAR(at_line - t[0], elapsed, 0.05) << "line " << k;
  }
  elapsed += b.bestLap.sectors.back();
  // The lap's end may lie up to one frame interval past the last whole metre's time.
  EXPECT_NEAR(t.back(), elapsed, 0.05 + frame_interval);
}

TEST(SectorProcessorLapPairing, EveryCleanLapIsStoredWithItsOwnTrace) {
  // Two sectors, split at half a lap.
  const std::vector<float> halves = {0.0f, 0.5f};
  struct Case {
    const char* name;
    std::vector<float> starts;
    double start_metres;  // into lap 0
    std::function<void(SectorProcessor&, PlayerLaps&)> session;
    uint64_t validated;
    std::vector<double> best;  // the stored best lap's sectors
  };
  const std::vector<Case> cases = {
      // Frames at 4.8, 9.8, ..., 999.8 m of every lap: the one at 999.8 m already counts the next
      // lap, 0.2 m short of the line. Laps 1 and 2 are both whole and clean.
      {"the lap number a frame before the wrap, the fraction at -0.0002", kStarts, 904.8,
       [](SectorProcessor& p, PlayerLaps& laps) {
         // Frames from fraction 0.9995 on already report the next lap, at a fraction and a
         // distance just below 0.
         drive_as(p, laps, 3, 10.0, kTick, [](sim::SimFrame& f) {
           if (f.player->lap_dist_pct < 0.9995f) return;
           f.player->lap += 1;
           f.player->lap_dist_pct = -0.0002f;
           f.player->lap_dist = -0.2f;
         });
       },
       2, kLapSectors},
      // Laps 2, 3 and 4 as driven are laps 1, 2 and 3 to the simulator, the processor's count one
      // ahead of it.
      {"the first line crossing not counted", kStarts, 900.0,
       [](SectorProcessor& p, PlayerLaps& laps) {
         drive_as(p, laps, 5, 10.0, kTick, [](sim::SimFrame& f) {
           // Lap numbers from 1 on are reported one lower, so the simulator's lap 0 spans two
           // driven laps.
           if (f.player->lap >= 1) f.player->lap -= 1;
         });
       },
       3, kLapSectors},
      // As above from just past a line, so the simulator's lap 0 is a trace of two whole laps that
      // starts at the line: it is not one lap, and its two laps' time shows it.
      {"the first line crossing not counted, from just past a line", kStarts, 10.0,
       [](SectorProcessor& p, PlayerLaps& laps) {
         drive_as(p, laps, 5, 10.0, kTick, [](sim::SimFrame& f) {
           if (f.player->lap >= 1) f.player->lap -= 1;
         });
       },
       3, kLapSectors},
      // The lap number moves on at 250 m of lap 1; then a 16 s lap (8 s a half) and a 20 s one.
      {"the lap number moving once in mid-lap", halves, 900.0,
       [](SectorProcessor& p, PlayerLaps& laps) {
         const auto one_ahead = [](sim::SimFrame& f) {
           // From 250 m of lap 1 on, the reported lap is one higher.
           if (f.player->lap >= 2 || (f.player->lap == 1 && f.player->lap_dist >= 250.0f)) f.player->lap += 1;
         };
         drive_as(p, laps, 2, 0.0, 0.1, one_ahead);
         // At 0.08 s a step instead of 0.1 s, this lap takes four fifths of 20 s, i.e. 16 s. That
         // makes it the stored best, at 8 s a half.
         drive_as(p, laps, 3, 0.0, 0.08, one_ahead);
         drive_as(p, laps, 4, 10.0, 0.1, one_ahead);
       },
       2, {8.0, 8.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string folder = test::utf8_of(dir.path());
    SectorProcessor p(folder);
    // A session frame with this case's starts; each case gets a fresh folder and processor.
    PlayerLaps laps(test::sector_session_frame(kLength, c.starts, false), kLength, 0, c.start_metres, 100.0);
    p.update(laps.frame());
    c.session(p, laps);
    // The validated count must equal the number of laps that were really whole and clean.
    EXPECT_EQ(p.validated_laps(), c.validated);
    EXPECT_EQ(p.bests_failures(), 0u);
    const std::optional<Bests> saved = on_disk(folder);
    // Every case must have saved a record.
    EXPECT_TRUE(saved.has_value());
    if (!saved) continue;
    EXPECT_EQ(saved->bestLap.sectors.size(), c.best.size());
    // Indexing stops when the sector counts differ.
    if (saved->bestLap.sectors.size() != c.best.size()) continue;
    for (size_t i = 0; i < c.best.size(); ++i) EXPECT_NEAR(saved->bestLap.sectors[i], c.best[i], 1e-6) << i;
    // The stored trace must agree with the stored sector times at every line, which ties it to
    // that one lap.
    expect_one_drive(*saved, kTick);
  }
}

}  // namespace
}  // namespace revaz::analysis
