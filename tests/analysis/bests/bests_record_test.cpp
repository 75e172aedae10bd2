// The bests record: what makes a key, a best lap and a whole record valid, how a new lap is merged
// in, and the key taken from a frame. The validity cases each break one rule of an otherwise valid
// record, so a case that passes for the wrong reason shows up as a wrong verdict.
#include "analysis/bests/bests_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_frame.h"

namespace revaz::analysis {
namespace {

// Checks the bests record through table-driven cases that each run under SCOPED_TRACE, so a
// failure names its case. The helpers build one consistent record (1000 m, two 45 s sectors, metre
// times ending at 90 s) and adjust it so that related fields stay in step, which lets each
// validity case break exactly one rule. Key cases are built by crossing every key field with a
// shared table of texts. Merge cases start from that record, replace the sector vectors, and
// compare the results bit for bit. The frame cases fill a sim::SimFrame and compare the optional
// key that comes back.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();
constexpr double kInf = std::numeric_limits<double>::infinity();

// n metre times rising evenly to `last`, which the final entry holds exactly.
std::vector<float> rising_times(size_t n, float last) {
  // Every entry is overwritten below, so the zero fill never survives.
  std::vector<float> times(n);
  for (size_t i = 0; i < n; ++i) {
    // The product and the division are done in double, so the final entry is last * n / n, which
    // is exactly `last`. For n = 1000 and last = 90 the first entry is 0.09, not 0, so the
    // first-time rule is tested only where a case sets it.
    times[i] = static_cast<float>(static_cast<double>(last) * static_cast<double>(i + 1) / static_cast<double>(n));
  }
  return times;
}

// 1000 m, two sectors of 45 s, the metre times ending at 90 s, best sectors a little faster.
Bests valid_record() {
  // The version is never set, yet the "unchanged" case expects a valid record, so the default
  // version is the accepted one.
  Bests b;
  b.key = {"cars/mx5", "lagunaseca", "full"};
  b.trackM = 1000.0f;
  // Two starts for two sectors: the first at 0 and the second at half the track.
  b.sectorStarts = {0.0f, 0.5f};
  b.bestLap.sectors = {45.0, 45.0};
  // 1000 entries because whole_metres(1000.0f) is 1000; the last entry, 90 s, equals the lap's
  // sector sum 45 + 45.
  b.bestLap.timeS = rising_times(1000, 90.0f);
  // Each best sector is below the lap's own, as the best-sector rule requires.
  b.bestSectors = {44.5, 44.8};
  return b;
}

// The track length with `points` metre times still ending at 90 s.
void set_track(Bests& b, float track_m, size_t points) {
  // Callers pass a point count that equals or deliberately misses floor(track_m); the times still
  // end at 90 s so the last-time rule keeps holding.
  b.trackM = track_m;
  b.bestLap.timeS = rising_times(points, 90.0f);
}

// The sector starts with the 90 s lap split evenly over them, best sectors equal to the lap's.
void set_sector_starts(Bests& b, std::vector<float> starts) {
  const size_t n = starts.size();
  b.sectorStarts = std::move(starts);
  // The n == 0 guard avoids 90 / 0 and leaves an empty sector list for empty starts; with three
  // starts, for example, each sector is 30 s, summing to 90.
  b.bestLap.sectors.assign(n, n == 0 ? 0.0 : 90.0 / static_cast<double>(n));
  // Copying the lap's sectors keeps every best sector equal to its lap sector, which the validity
  // cases show is allowed.
  b.bestSectors = b.bestLap.sectors;
}

// Lap sector times with best sectors equal to them (so only the lap's own rules decide).
void set_lap_sectors(Bests& b, std::vector<double> sectors) {
  // Copied rather than moved, because the same values are moved into bestSectors next.
  b.bestLap.sectors = sectors;
  b.bestSectors = std::move(sectors);
}

std::vector<float> evenly_spaced_starts(size_t n) {
  std::vector<float> starts(n);
  // Gives 0, 1/n, 2/n and so on, all below 1 and strictly rising, so only the count decides; for n
  // = 64 the second start is 0.015625.
  for (size_t i = 0; i < n; ++i) starts[i] = static_cast<float>(i) / static_cast<float>(n);
  return starts;
}

TEST(BestsRecordKey, Validity) {
  struct Case {
    std::string name;
    BestsKey key;
    bool valid;
  };
  // All three fields are non-empty and plain, so any verdict change comes from the single field a
  // case alters.
  const BestsKey base{"cars/mx5", "lagunaseca", "full"};
  std::vector<Case> cases = {
      {"plain", base, true},
      {"empty config", {"cars/mx5", "lagunaseca", ""}, true},
      {"empty trackName", {"cars/mx5", "", "full"}, false},
      {"empty carPath", {"", "lagunaseca", "full"}, false},
  };
  struct Field {
    const char* name;
    // A pointer to member lets one table of texts be tried against each field in turn.
    std::string BestsKey::*member;
  };
  const Field fields[] = {
      {"carPath", &BestsKey::carPath}, {"trackName", &BestsKey::trackName}, {"config", &BestsKey::config}};
  // The two-byte sequence that the texts below count as U+00E9, used to separate byte length from
  // character count.
  const std::string e_acute = "\xC3\xA9";
  struct Text {
    const char* name;
    std::string text;
    bool valid;
  };
  const Text texts[] = {
      {"512 bytes", std::string(512, 'a'), true},
      {"513 bytes", std::string(513, 'a'), false},
      // Lengths are bytes, not characters: 256 two-byte characters fit, 257 do not.
      {"256 x U+00E9 (512 bytes)", [&] { std::string s; for (int i = 0; i < 256; ++i) s += e_acute; return s; }(), true},
      {"257 x U+00E9 (514 bytes)", [&] { std::string s; for (int i = 0; i < 257; ++i) s += e_acute; return s; }(), false},
      {"511 bytes then U+00E9", std::string(511, 'a') + e_acute, false},
      {"tab", "a\tb", false},
      {"line feed", "a\nb", false},
      {"NUL", std::string("a\0b", 3), false},
      {"U+001F", "a\x1F" "b", false},
      {"DEL", "a\x7F" "b", false},
      {"U+0080", "a\xC2\x80" "b", false},
      {"U+0085", "a\xC2\x85" "b", false},
      {"U+009F", "a\xC2\x9F" "b", false},
      {"space", "a b", true},
      {"tilde", "a~b", true},
      {"U+00A0", "a\xC2\xA0" "b", true},
      {"U+00E9", "caf" + e_acute, true},
      // Continuation bytes 80 to 9F inside a longer character are not C1 controls.
      {"U+2005 (E2 80 85)", "a\xE2\x80\x85" "b", true},
      {"U+0805 (E0 A0 85)", "a\xE0\xA0\x85" "b", true},
      {"U+1F3CE (4 bytes)", "a\xF0\x9F\x8F\x8E" "b", true},
  };
  // 3 fields times 20 texts adds 60 cases to the 4 above. A text's verdict is the same in every
  // field, so a bad text fails even in config, where the empty string passes.
  for (const Field& field : fields) {
    for (const Text& text : texts) {
      BestsKey key = base;
      // Only the chosen field changes and the other two stay as in base.
      key.*field.member = text.text;
      cases.push_back({std::string(field.name) + ": " + text.name, key, text.valid});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failure reports the case name from the trace rather than only the loop position.
    EXPECT_EQ(c.key.is_valid(), c.valid);
  }
}

// The cases show whole_metres floors finite positive lengths, maps NaN, negatives, -0 and -inf to
// 0, and maps +inf to UINT64_MAX.
TEST(BestsRecordWholeMetres, FloorAsACount) {
  struct Case {
    float length;
    uint64_t metres;
  };
  const Case cases[] = {
      {4000.7f, 4000},   {100.0f, 100}, {99.99f, 99}, {100000.0f, 100000}, {1.0f, 1},
      {0.999f, 0},       {0.0f, 0},     {-0.0f, 0},   {-5.5f, 0},          {kNaNf, 0},
      {-kInff, 0},       {0.5f, 0},     {kInff, UINT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(whole_metres(c.length), c.metres);
  }
}

TEST(BestsRecordValidity, EachRuleOnItsOwn) {
  struct Case {
    const char* name;
    std::function<void(Bests&)> change;
    bool valid;
  };
  // Notable bounds: trackM runs from 100 to 100000 inclusive; the first start must be 0 or -0, the
  // starts must rise strictly and stay below 1, and there may be 1 to 64 of them. The last metre
  // time may exceed the sector sum by at most 1 s (91.0 passes, the next float above fails). A
  // last time far below the sum still passes: the 86399.5 s sum case keeps times ending at 90. Lap
  // sectors and their sum must stay below 86400.
  const Case cases[] = {
      {"unchanged", [](Bests&) {}, true},
      {"version 0", [](Bests& b) { b.version = 0; }, false},
      {"version 2", [](Bests& b) { b.version = 2; }, false},
      {"invalid key", [](Bests& b) { b.key.trackName.clear(); }, false},

      // Track length.
      {"trackM 100", [](Bests& b) { set_track(b, 100.0f, 100); }, true},
      {"trackM 100000", [](Bests& b) { set_track(b, 100000.0f, 100000); }, true},
      {"trackM 99.99", [](Bests& b) { set_track(b, 99.99f, 99); }, false},
      {"trackM 100000.01", [](Bests& b) { set_track(b, 100000.01f, 100000); }, false},
      {"trackM NaN", [](Bests& b) { b.trackM = kNaNf; }, false},
      {"trackM inf", [](Bests& b) { b.trackM = kInff; }, false},
      {"trackM -inf", [](Bests& b) { b.trackM = -kInff; }, false},

      // Sector starts.
      {"starts [0]", [](Bests& b) { set_sector_starts(b, {0.0f}); }, true},
      {"starts [0, 0.25, 0.5]", [](Bests& b) { set_sector_starts(b, {0.0f, 0.25f, 0.5f}); }, true},
      {"starts [0, 0.5, 0.5]", [](Bests& b) { set_sector_starts(b, {0.0f, 0.5f, 0.5f}); }, false},
      {"starts [0, 0.5, 0.25]", [](Bests& b) { set_sector_starts(b, {0.0f, 0.5f, 0.25f}); }, false},
      {"starts [0.0, 1.0]", [](Bests& b) { set_sector_starts(b, {0.0f, 1.0f}); }, false},
      {"starts [0, largest below 1]",
       [](Bests& b) { set_sector_starts(b, {0.0f, std::nextafter(1.0f, 0.0f)}); }, true},
      {"starts [0.1, 0.5]", [](Bests& b) { set_sector_starts(b, {0.1f, 0.5f}); }, false},
      {"starts [-0.0, 0.5]", [](Bests& b) { set_sector_starts(b, {-0.0f, 0.5f}); }, true},
      {"starts [0, -0.0]", [](Bests& b) { set_sector_starts(b, {0.0f, -0.0f}); }, false},
      {"starts [0, smallest subnormal]",
       [](Bests& b) { set_sector_starts(b, {0.0f, std::numeric_limits<float>::denorm_min()}); }, true},
      {"starts [-0.5, 0.5]", [](Bests& b) { set_sector_starts(b, {-0.5f, 0.5f}); }, false},
      {"starts []", [](Bests& b) { set_sector_starts(b, {}); }, false},
      {"64 starts", [](Bests& b) { set_sector_starts(b, evenly_spaced_starts(64)); }, true},
      {"65 starts", [](Bests& b) { set_sector_starts(b, evenly_spaced_starts(65)); }, false},
      {"starts [NaN, 0.5]", [](Bests& b) { set_sector_starts(b, {kNaNf, 0.5f}); }, false},
      {"starts [0, NaN]", [](Bests& b) { set_sector_starts(b, {0.0f, kNaNf}); }, false},
      {"starts [0, NaN, 0.5]", [](Bests& b) { set_sector_starts(b, {0.0f, kNaNf, 0.5f}); }, false},
      {"starts [0, inf]", [](Bests& b) { set_sector_starts(b, {0.0f, kInff}); }, false},

      // Number of metre times: floor(trackM).
      {"trackM 4000.7, 4000 times", [](Bests& b) { set_track(b, 4000.7f, 4000); }, true},
      {"trackM 4000.7, 3999 times", [](Bests& b) { set_track(b, 4000.7f, 3999); }, false},
      {"trackM 4000.7, 4001 times", [](Bests& b) { set_track(b, 4000.7f, 4001); }, false},

      // Metre times.
      {"times level for a while", [](Bests& b) { b.bestLap.timeS[500] = b.bestLap.timeS[499]; }, true},
      {"times decreasing", [](Bests& b) { b.bestLap.timeS[500] = b.bestLap.timeS[498]; }, false},
      {"first time -0", [](Bests& b) { b.bestLap.timeS[0] = -0.0f; }, true},
      {"first time 0", [](Bests& b) { b.bestLap.timeS[0] = 0.0f; }, true},
      {"first time negative", [](Bests& b) { b.bestLap.timeS[0] = -0.001f; }, false},
      {"a NaN time", [](Bests& b) { b.bestLap.timeS[500] = kNaNf; }, false},
      {"first time NaN", [](Bests& b) { b.bestLap.timeS[0] = kNaNf; }, false},
      {"an infinite time", [](Bests& b) { b.bestLap.timeS[500] = kInff; }, false},
      {"all times 0", [](Bests& b) { b.bestLap.timeS.assign(1000, 0.0f); }, false},
      {"last time 91.0 (sum 90 + 1)", [](Bests& b) { b.bestLap.timeS.back() = 91.0f; }, true},
      {"last time 91.2 (sum 90)", [](Bests& b) { b.bestLap.timeS.back() = 91.2f; }, false},
      {"last time the next float above 91",
       [](Bests& b) { b.bestLap.timeS.back() = std::nextafter(91.0f, 100.0f); }, false},

      // Lap sector times.
      {"one lap sector too many", [](Bests& b) { set_lap_sectors(b, {30.0, 30.0, 30.0}); }, false},
      {"one lap sector too few", [](Bests& b) { b.bestLap.sectors = {90.0}; }, false},
      {"a lap sector 0", [](Bests& b) { b.bestLap.sectors[0] = 0.0; }, false},
      {"a lap sector negative", [](Bests& b) { b.bestLap.sectors[0] = -1.0; }, false},
      {"a lap sector 86400", [](Bests& b) { set_lap_sectors(b, {86400.0, 45.0}); }, false},
      {"a lap sector NaN", [](Bests& b) { b.bestLap.sectors[1] = kNaN; }, false},
      {"a lap sector inf", [](Bests& b) { b.bestLap.sectors[1] = kInf; }, false},
      {"lap sum 86400", [](Bests& b) { set_lap_sectors(b, {43200.0, 43200.0}); }, false},
      {"lap sum just below 86400", [](Bests& b) { set_lap_sectors(b, {43200.0, 43199.5}); }, true},

      // Best sectors.
      {"best sector equal to the lap's", [](Bests& b) { b.bestSectors[1] = 45.0; }, true},
      {"best sector above the lap's", [](Bests& b) { b.bestSectors[1] = 45.001; }, false},
      {"best sector 0", [](Bests& b) { b.bestSectors[0] = 0.0; }, false},
      {"best sector NaN", [](Bests& b) { b.bestSectors[0] = kNaN; }, false},
      {"best sector negative", [](Bests& b) { b.bestSectors[0] = -1.0; }, false},
      {"one best sector too many", [](Bests& b) { b.bestSectors.push_back(1.0); }, false},
      {"one best sector too few", [](Bests& b) { b.bestSectors.pop_back(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, so one case's change cannot leak into the next.
    Bests b = valid_record();
    c.change(b);
    // A case that breaks a rule must fail is_valid, and the unchanged or boundary cases must still
    // pass.
    EXPECT_EQ(b.is_valid(), c.valid);
  }
}

// The lap alone, with its own sector count and track length (both of which the record supplies).
TEST(BestsRecordBestLap, CountAndLengthComeFromTheCaller) {
  const BestLap lap = valid_record().bestLap;
  EXPECT_TRUE(lap.is_valid(2, 1000.0f));
  // 1000.9 floors to 1000, matching the 1000 metre times.
  EXPECT_TRUE(lap.is_valid(2, 1000.9f));
  EXPECT_FALSE(lap.is_valid(1, 1000.0f));
  EXPECT_FALSE(lap.is_valid(3, 1000.0f));
  EXPECT_FALSE(lap.is_valid(2, 999.9f));
  // 1001 m asks for 1001 times, one more than the lap holds.
  EXPECT_FALSE(lap.is_valid(2, 1001.0f));
  // whole_metres(NaN) is 0, which cannot match the lap's 1000 times.
  EXPECT_FALSE(lap.is_valid(2, kNaNf));
  // A length below one metre asks for no metre times, and a lap needs at least one.
  EXPECT_FALSE((BestLap{{45.0, 45.0}, {}}).is_valid(2, 0.5f));
  EXPECT_FALSE((BestLap{{45.0, 45.0}, {}}).is_valid(2, -3.0f));
  // 1.5 m floors to one time, and that single 90 s entry equals the sector sum of 90.
  EXPECT_TRUE((BestLap{{45.0, 45.0}, {90.0f}}).is_valid(2, 1.5f));
}

// Each best sector is replaced only by a strictly lower lap sector. The stored lap is replaced
// only when the new lap's sum is strictly lower. The return value reports whether either happened.
// NaN compares false either way, so it neither replaces nor is replaced. A lap with a different
// sector count can still be taken, while best sectors change only at the positions both share.
TEST(BestsRecordMergeLap, FasterSectorsAndAStrictlyFasterLap) {
  struct Case {
    const char* name;
    std::vector<double> best_sectors;  // the record's, before
    std::vector<double> stored_lap;    // the record's best lap sectors
    std::vector<double> lap;           // the merged lap's sectors
    std::vector<double> expected_best_sectors;
    bool lap_taken;
    bool changed;
  };
  // For example, 44.0 + 46.0 is exactly 90.0, so the stored lap stays, but 44.0 < 44.5 still
  // lowers best sector 0 and the call reports a change.
  const Case cases[] = {
      {"89.9 s replaces 90.0 s", {44.5, 44.8}, {45.0, 45.0}, {44.9, 45.0}, {44.5, 44.8}, true, true},
      {"89.9 s with a faster sector", {44.5, 44.8}, {45.0, 45.0}, {44.0, 45.9}, {44.0, 44.8}, true, true},
      {"exactly 90.0 s keeps the stored lap, its faster sector counts",
       {44.5, 44.8}, {45.0, 45.0}, {44.0, 46.0}, {44.0, 44.8}, false, true},
      {"exactly 90.0 s, no faster sector", {44.5, 44.8}, {45.0, 45.0}, {45.0, 45.0}, {44.5, 44.8}, false, false},
      {"slower lap, equal sector", {44.5, 44.8}, {45.0, 45.0}, {44.5, 46.0}, {44.5, 44.8}, false, false},
      {"NaN in the lap", {44.5, 44.8}, {45.0, 45.0}, {kNaN, 30.0}, {44.5, 30.0}, false, true},
      {"NaN in the best sectors", {kNaN, 44.8}, {45.0, 45.0}, {40.0, 51.0}, {kNaN, 44.8}, false, false},
      {"NaN in the stored lap", {44.5, 44.8}, {kNaN, 45.0}, {50.0, 50.0}, {44.5, 44.8}, false, false},
      {"a longer lap: the common sectors only", {44.5, 44.8}, {45.0, 45.0}, {44.0, 44.0, 1.0}, {44.0, 44.0}, true, true},
      {"a shorter lap", {44.5, 44.8}, {45.0, 45.0}, {44.0}, {44.0, 44.8}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bests b = valid_record();
    b.bestSectors = c.best_sectors;
    b.bestLap.sectors = c.stored_lap;
    const BestLap stored_lap = b.bestLap;
    // The merged lap ends at 89.9 s rather than 90 s, so the check below also shows whether its
    // metre times came along with its sectors.
    const BestLap lap{c.lap, rising_times(1000, 89.9f)};

    EXPECT_EQ(b.merge_lap(lap), c.changed);
    // Whichever lap should now be held is compared whole, sectors and metre times alike.
    const BestLap& expected_lap = c.lap_taken ? lap : stored_lap;
    // Compared as bits, so a NaN that should have stayed in place is checked too.
    ASSERT_EQ(b.bestLap.sectors.size(), expected_lap.sectors.size());
    for (size_t i = 0; i < expected_lap.sectors.size(); ++i) {
      EXPECT_EQ(std::bit_cast<uint64_t>(b.bestLap.sectors[i]), std::bit_cast<uint64_t>(expected_lap.sectors[i]));
    }
    // Plain equality is enough here because no metre time in these cases is NaN.
    EXPECT_TRUE(b.bestLap.timeS == expected_lap.timeS);
    ASSERT_EQ(b.bestSectors.size(), c.expected_best_sectors.size());
    for (size_t i = 0; i < b.bestSectors.size(); ++i) {
      EXPECT_EQ(std::bit_cast<uint64_t>(b.bestSectors[i]), std::bit_cast<uint64_t>(c.expected_best_sectors[i]))
          << "best sector " << i << ": " << b.bestSectors[i];
    }
    // The rest of the record is not touched.
    const Bests untouched = valid_record();
    EXPECT_EQ(b.key, untouched.key);
    EXPECT_EQ(b.trackM, untouched.trackM);
    EXPECT_EQ(b.sectorStarts, untouched.sectorStarts);
  }
}

// The sums are taken in order in double precision: 0.1 + 0.2 + 0.3 is 0.6000000000000001 while
// 0.3 + 0.2 + 0.1 is 0.6 exactly. A lap of (0.3, 0.2, 0.1) is therefore strictly faster than a
// stored lap of (0.1, 0.2, 0.3), and not the other way round; summed in any other order, or
// exactly, the two would tie.
TEST(BestsRecordMergeLap, SumsAreTakenInOrder) {
  // The best sectors sit at or below both laps' sectors and neither lap goes strictly below them,
  // so the return value depends only on the lap comparison.
  auto record_with_lap = [](std::vector<double> sectors) {
    Bests b = valid_record();
    set_sector_starts(b, {0.0f, 0.25f, 0.5f});
    b.bestLap.sectors = sectors;
    b.bestSectors = {0.1, 0.2, 0.1};
    return b;
  };
  Bests slower_stored = record_with_lap({0.1, 0.2, 0.3});
  // In order, 0.3 + 0.2 + 0.1 gives 0.6, which is below the stored 0.6000000000000001, so the lap
  // is taken.
  EXPECT_TRUE(slower_stored.merge_lap(BestLap{{0.3, 0.2, 0.1}, {0.6f}}));
  EXPECT_EQ(slower_stored.bestLap.sectors, (std::vector<double>{0.3, 0.2, 0.1}));

  Bests faster_stored = record_with_lap({0.3, 0.2, 0.1});
  // 0.6000000000000001 is not below the stored 0.6, so nothing changes and the stored lap stays.
  EXPECT_FALSE(faster_stored.merge_lap(BestLap{{0.1, 0.2, 0.3}, {0.6f}}));
  EXPECT_EQ(faster_stored.bestLap.sectors, (std::vector<double>{0.3, 0.2, 0.1}));
}

// Config comes from track_config_name, not the display name. An absent player car, or a key that
// would fail is_valid, gives nullopt rather than a key.
TEST(BestsRecordKeyFromFrame, PlayerCarTrackAndConfiguration) {
  struct Case {
    const char* name;
    std::optional<std::string> car_path;  // none: no player car
    std::string track_name;
    std::string track_display_name;
    std::string track_config_name;
    std::optional<BestsKey> expected;
  };
  const Case cases[] = {
      {"all three", "cars/mx5", "lagunaseca", "Laguna Seca", "Full Course",
       BestsKey{"cars/mx5", "lagunaseca", "Full Course"}},
      {"empty configuration", "cars/mx5", "lagunaseca", "Laguna Seca", "", BestsKey{"cars/mx5", "lagunaseca", ""}},
      {"no player car", std::nullopt, "lagunaseca", "Laguna Seca", "Full Course", std::nullopt},
      {"empty track name, display name set", "cars/mx5", "", "Laguna Seca", "Full Course", std::nullopt},
      {"empty car path", "", "lagunaseca", "Laguna Seca", "", std::nullopt},
      {"control character in the configuration", "cars/mx5", "lagunaseca", "Laguna Seca", "Full\tCourse",
       std::nullopt},
      {"513-byte track name", "cars/mx5", std::string(513, 't'), "Laguna Seca", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimFrame frame;
    // Leaving player_car unset models a frame with no player car.
    if (c.car_path) {
      frame.player_car = sim::PlayerCar{};
      frame.player_car->car_path = *c.car_path;
      // The expected keys hold the car path, never this car name.
      frame.player_car->car_name = "Mazda MX-5";
    }
    frame.track_name = c.track_name;
    frame.track_display_name = c.track_display_name;
    frame.track_config_name = c.track_config_name;
    // An empty track name gives nullopt even though the display name is set, so the display name
    // is not used in its place.
    EXPECT_EQ(bests_key_from_frame(frame), c.expected);
  }
}

}  // namespace
}  // namespace revaz::analysis
