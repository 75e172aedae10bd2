/*
 * Checks the on-disk store of bests records: where the data folder comes from, how a key becomes a
 * hashed file name, loading, and saving under a per-key lock file. Every test builds its own Store
 * in a temporary folder, then seeds or saves a record and checks the folder listing, the exact
 * bytes of the stored file and that the lock is free again. The cases pin down what a save does
 * first to last. It validates the new record before creating anything, takes the lock without
 * waiting, and refuses a stored file that is unreadable or of another key or shape. Then it merges
 * with the stored record, writes a temporary file named from the process id and a counter, and
 * puts it in place of the stored file.
 */
#include "analysis/bests/bests_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "analysis/bests/bests_json.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "support/bests_laps.h"
#include "support/environment_variables.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/windows_build.h"

namespace revaz::analysis {
namespace {

using test::KeptVariable;
using test::fs_path;
using test::read_text;
using test::utf8_of;

namespace fs = std::filesystem;

#ifdef _WIN32
// The separator that bests_file_path and bests_data_dir are expected to put between the parts they
// join on this platform.
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

// The key (a, b, no configuration) and the name its files get.
const BestsKey kKey{"a", "b", ""};
// The expected file stem for kKey: the hash that KeyHashAndFileNames asserts, written as 16
// lowercase hex digits with its leading zero kept.
const std::string kHash = "0962ed369cf74714";

// The track length every record here carries; a stored length one float step away from it counts
// as another shape in StoredFileOfAnotherKeyOrShapeIsNeverReplaced.
constexpr float kTrackM = 1000.5f;
// Three sector starts, so three sectors per record unless a case passes its own starts.
const std::vector<float> kStarts = {0.0f, 0.4f, 0.7f};

void write_text(const fs::path& path, const std::string& text) {
  // The text goes to disk as raw bytes, so stored files can be seeded with anything, including
  // text that is not valid JSON or UTF-8.
  test::write_file(utf8_of(path), {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The names in a folder, sorted; empty when the folder does not exist.
std::vector<std::string> names_in(const fs::path& folder) {
  // Sorting makes the listing comparable with the literal name lists the tests expect, whatever
  // order the directory yields.
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(utf8_of(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// The best lap is built from the given lap sectors, while the best sectors are set separately, so
// a case can put a best sector above the lap's own and get a record that is_valid refuses.
Bests make_record(const BestsKey& key, const std::vector<double>& sectors, const std::vector<double>& best,
                  const std::vector<float>& starts = kStarts, float track_m = kTrackM) {
  Bests record;
  record.key = key;
  record.trackM = track_m;
  record.sectorStarts = starts;
  record.bestLap = test::sector_paced_lap(sectors, starts, track_m, 1);
  record.bestSectors = best;
  return record;
}

// The stored record most cases start from: a 90.0 s lap with a better second and third sector
// seen elsewhere.
Bests stored_record() { return make_record(kKey, {30.0, 30.0, 30.0}, {29.0, 30.0, 28.0}); }

void expect_invalid_data(const platform::Expected<Bests, BestsError>& saved) {
  // ASSERT first, since reading error() of a successful result would not be meaningful.
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, BestsErrorKind::InvalidData);
  EXPECT_EQ(saved.error().message(), "invalid bests data");
}

// No save left its lock behind.
void expect_unlocked(const fs::path& lock_path) {
  // Opens the lock file through a separate handle, creating it if needed, and tries an exclusive
  // lock; failure means some holder still has it.
  auto lock = platform::File::open_or_create(utf8_of(lock_path));
  ASSERT_TRUE(lock) << lock.error().text();
  EXPECT_TRUE(lock->try_lock_exclusive()) << "the lock file is still locked";
}

// Members initialise in declaration order, so temp exists before data, folder, json and lock are
// derived from its path. data is what load_bests and save_bests get; folder, json and lock are
// where they are expected to put the files.
struct Store {
  test::TempDir temp;
  std::string data = utf8_of(temp.path() / "data");
  fs::path folder = temp.path() / "data" / "bests";
  fs::path json = folder / (kHash + ".json");
  fs::path lock = folder / (kHash + ".lock");

  // Seeds the stored file directly, with no lock file, so a case starts from exactly the given
  // bytes.
  void put(const std::string& text) const {
    fs::create_directories(folder);
    write_text(json, text);
  }
};

TEST(BestsFiles, KeyHashAndFileNames) {
  EXPECT_EQ(bests_key_hash(kKey), 0x0962ed369cf74714ull);
  // With data folder "D", the file is D, then bests, then the hash with a .json suffix, joined by
  // kSep.
  EXPECT_EQ(bests_file_path("D", kKey), "D" + kSep + "bests" + kSep + kHash + ".json");

  // The length before each text keeps keys apart whose texts only join the same way.
  const std::pair<BestsKey, BestsKey> apart[] = {
      {{"ab", "c", ""}, {"a", "bc", ""}},
      {{"a", "b", "c"}, {"a", "bc", ""}},
      {{"a", "", "b"}, {"a", "b", ""}},
      {{"A", "b", ""}, {"a", "b", ""}},
  };
  // The first three pairs would join to the same text without the length prefixes; the last
  // differs only in case, so the hash must be case-sensitive. Both the hash and the file path must
  // differ.
  for (const auto& [one, other] : apart) {
    EXPECT_NE(bests_key_hash(one), bests_key_hash(other)) << one.carPath << "|" << one.trackName << "|" << one.config;
    EXPECT_NE(bests_file_path("D", one), bests_file_path("D", other));
  }

  Store store;
  ASSERT_TRUE(save_bests(store.data, stored_record()));
  // A save leaves exactly two names in the folder: the record and its lock, both named by the
  // hash.
  EXPECT_EQ(names_in(store.folder), (std::vector<std::string>{kHash + ".json", kHash + ".lock"}));
}

TEST(BestsFiles, DataFolderFromAppDataOrHome) {
  KeptVariable keep_appdata("APPDATA");
  KeptVariable keep_home("HOME");
  using Text = std::optional<std::string>;
  // Expected when only HOME is usable: HOME, then Library, Application Support and the program's
  // folder, joined by kSep.
  const std::string from_home = "/home/u" + kSep + "Library" + kSep + "Application Support" + kSep + "Talvori";
  struct Case {
    Text appdata;
    Text home;
    Text expected;
  };
  // APPDATA wins whenever it is non-empty, and the folder is appended with kSep unless the value
  // already ends in a separator. So "/roaming/" gives "/roaming/" plus the folder name, with no
  // doubled slash. HOME is used only when APPDATA is unset or empty, and nothing comes back when
  // neither is usable.
  const Case cases[] = {
      {"C:\\Users\\u\\AppData\\Roaming", "/home/u", "C:\\Users\\u\\AppData\\Roaming" + kSep + "Talvori"},
      {"/roaming/", std::nullopt, "/roaming/Talvori"},
      {"/roaming", "", "/roaming" + kSep + "Talvori"},
      {std::nullopt, "/home/u", from_home},
      // Set but empty counts as unset: an empty folder name would make the store relative to
      // wherever the program was started.
      {"", "/home/u", from_home},
      {"", "", std::nullopt},
      {"", std::nullopt, std::nullopt},
      {std::nullopt, "", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // nullopt stands for an unset variable, as the trace labels it.
    SCOPED_TRACE("APPDATA " + c.appdata.value_or("unset") + ", HOME " + c.home.value_or("unset"));
    test::set_environment_variable("APPDATA", c.appdata);
    test::set_environment_variable("HOME", c.home);
    EXPECT_EQ(bests_data_dir(), c.expected);
  }
}

TEST(BestsFiles, LoadingAMissingKeyGivesNothingAndCreatesNothing) {
  Store store;
  // With no data folder at all, loading succeeds with an empty optional rather than an error.
  auto without_data = load_bests(store.data, kKey);
  ASSERT_TRUE(without_data) << without_data.error().message();
  EXPECT_FALSE(*without_data);
  // Loading does not create the data folder.
  EXPECT_FALSE(fs::exists(fs_path(store.data)));

  fs::create_directories(store.folder);
  const Bests other = make_record({"other car", "b", ""}, {30.0, 30.0, 30.0}, {30.0, 30.0, 30.0});
  // Another key's file in the same folder must not be picked up for kKey.
  write_text(fs_path(bests_file_path(store.data, other.key)), write_bests_json(other));
  const auto before = names_in(store.folder);
  auto without_file = load_bests(store.data, kKey);
  ASSERT_TRUE(without_file) << without_file.error().message();
  EXPECT_FALSE(*without_file);
  // The listing is unchanged, so loading creates no lock file and no record file.
  EXPECT_EQ(names_in(store.folder), before);
}

TEST(BestsFiles, StoredFileSizeLimit) {
  const Bests record = stored_record();
  // White space after the object is allowed, so a valid record can fill the file to any size.
  std::string text = write_bests_json(record);
  const std::string blanks = " \n\r\t";
  // Pads with the four JSON white-space characters in turn until the text reaches the limit
  // exactly.
  for (size_t i = 0; text.size() < kMaxBestsFileBytes; ++i) text += blanks[i % blanks.size()];
  // Pins the limit at 4194304 bytes (4 × 1024 × 1024); the loop only stops there because the
  // record's own text is shorter.
  ASSERT_EQ(text.size(), 4194304u);

  Store store;
  store.put(text);
  auto at_limit = load_bests(store.data, kKey);
  ASSERT_TRUE(at_limit) << at_limit.error().message();
  ASSERT_TRUE(*at_limit);
  EXPECT_EQ(**at_limit, record);

  // One more blank is still valid JSON, so this refusal shows the size is checked on its own,
  // apart from parsing.
  store.put(text + " ");
  auto over = load_bests(store.data, kKey);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, BestsErrorKind::InvalidData);
  EXPECT_EQ(over.error().message(), "invalid bests data");
}

// A stored file that is not a record of this key and shape is never replaced: every save fails
// and the file stays byte for byte until someone repairs or removes it.
TEST(BestsFiles, StoredFileOfAnotherKeyOrShapeIsNeverReplaced) {
  const Bests stored = stored_record();
  const std::string valid = write_bests_json(stored);
  // Copies the stored record and applies one change, so each variant differs from it in exactly
  // one way.
  auto with = [&](auto change) {
    Bests changed = stored;
    change(changed);
    return changed;
  };
  const Bests other_key = with([](Bests& b) { b.key.trackName = "b2"; });
  const Bests track_up = with([](Bests& b) { b.trackM = std::nextafter(kTrackM, 1e9f); });
  const Bests track_down = with([](Bests& b) { b.trackM = std::nextafter(kTrackM, 0.0f); });
  const Bests two_sectors = make_record(kKey, {45.0, 45.0}, {45.0, 45.0}, {0.0f, 0.4f});
  const Bests start_moved = with([](Bests& b) { b.sectorStarts[1] = std::nextafter(0.4f, 1.0f); });
  const Bests invalid = with([](Bests& b) { b.bestSectors[0] = 31.0; });  // above the lap's own sector
  // Each shape variant is a valid record, so any later refusal comes from the mismatch with kKey's
  // stored shape, not from validation.
  for (const Bests* b : {&other_key, &track_up, &track_down, &two_sectors, &start_moved}) ASSERT_TRUE(b->is_valid());
  ASSERT_FALSE(invalid.is_valid());

  std::string oversize = valid;
  // Pads the valid text with spaces to one byte past the limit.
  oversize.resize(kMaxBestsFileBytes + 1, ' ');

  struct Case {
    const char* what;
    std::string text;
    bool loads;  // a valid record of this key, only of another shape
  };
  // The cases with loads true read back as records of kKey yet differ in track length, sector
  // count or a sector start, and a save must still refuse them.
  const Case cases[] = {
      {"not JSON", "garbage", false},
      {"empty", "", false},
      {"cut in half", valid.substr(0, valid.size() / 2), false},
      {"another key's record", write_bests_json(other_key), false},
      {"one byte over the limit", oversize, false},
      {"not a valid record", write_bests_json(invalid), false},
      {"track length one step up", write_bests_json(track_up), true},
      {"track length one step down", write_bests_json(track_down), true},
      {"another number of sectors", write_bests_json(two_sectors), true},
      {"a sector start one step off", write_bests_json(start_moved), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh Store per case, so no file left by one case affects the next.
    Store store;
    store.put(c.text);
    auto loaded = load_bests(store.data, kKey);
    if (c.loads) {
      EXPECT_TRUE(loaded && *loaded) << (loaded ? "nothing" : loaded.error().message());
    } else {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().kind, BestsErrorKind::InvalidData);
      EXPECT_EQ(loaded.error().message(), "invalid bests data");
    }
    // Faster in every way than what is stored: only the mismatch can stop it.
    const Bests faster = make_record(kKey, {20.0, 20.0, 20.0}, {19.0, 19.0, 19.0});
    // Two attempts show that a failed save leaves nothing behind, such as a held lock or a
    // temporary file, that would change how the next one fails.
    for (int attempt = 0; attempt < 2; ++attempt) expect_invalid_data(save_bests(store.data, faster));
    EXPECT_EQ(read_text(store.json), c.text);
    // Only the record and its lock remain: no temporary file survives the refusal.
    EXPECT_EQ(names_in(store.folder), (std::vector<std::string>{kHash + ".json", kHash + ".lock"}));
    expect_unlocked(store.lock);
  }
}

TEST(BestsFiles, FirstSaveCreatesFolderLockAndFile) {
  Store store;
  // Two levels below the temporary folder that do not exist yet, so the save has to create every
  // missing folder on the way.
  const std::string data = utf8_of(store.temp.path() / "data" / "deeper");
  const fs::path folder = store.temp.path() / "data" / "deeper" / "bests";
  const Bests record = stored_record();
  auto saved = save_bests(data, record);
  ASSERT_TRUE(saved) << saved.error().message();
  // A save returns the record as merged; with nothing stored, that is the new record unchanged.
  EXPECT_EQ(*saved, record);
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{kHash + ".json", kHash + ".lock"}));
  EXPECT_EQ(read_text(folder / (kHash + ".json")), write_bests_json(record));
  // The lock file only serves for locking; its size stays zero.
  EXPECT_EQ(fs::file_size(folder / (kHash + ".lock")), 0u) << "nothing is written into the lock file";
  auto loaded = load_bests(data, kKey);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ(**loaded, record);
  expect_unlocked(folder / (kHash + ".lock"));
}

TEST(BestsFiles, SaveMergesWithTheStoredRecord) {
  // Stored: a 90.0 s lap (30, 30, 30) with best sectors (29, 30, 28).
  struct Case {
    const char* what;
    std::vector<double> sectors;
    std::vector<double> best;
    bool new_lap_kept;
    std::vector<double> merged_best;
  };
  // Stored lap 30 + 30 + 30 = 90.0. First case: lap 31 + 29.5 + 31 = 91.5 is slower, so the stored
  // lap stays, and each best is the smaller one: min(29, 31) = 29, min(30, 29) = 29, min(28, 27.5)
  // = 27.5. Equal sum: 20 + 40 + 30 = 90 ties and the new lap is kept, giving bests 20, 30, 28.
  // Faster: 29 + 30.5 + 29.5 = 89 wins, but 30.5 and 29.5 lose to the stored 30 and 28.
  const Case cases[] = {
      {"slower lap with some faster sectors", {31.0, 29.5, 31.0}, {31.0, 29.0, 27.5}, false, {29.0, 29.0, 27.5}},
      {"slower in everything", {31.0, 31.0, 31.0}, {30.5, 31.0, 31.0}, false, {29.0, 30.0, 28.0}},
      {"equal sector sum", {20.0, 40.0, 30.0}, {20.0, 40.0, 30.0}, true, {20.0, 30.0, 28.0}},
      {"faster lap, slower sectors kept", {29.0, 30.5, 29.5}, {29.0, 30.5, 29.5}, true, {29.0, 30.0, 28.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store store;
    const Bests stored = stored_record();
    store.put(write_bests_json(stored));
    const Bests fresh = make_record(kKey, c.sectors, c.best);
    ASSERT_TRUE(fresh.is_valid());

    Bests expected = stored;
    // Key, track length and sector starts come from the stored record in every case; only the lap
    // and the best sectors change.
    expected.bestLap = c.new_lap_kept ? fresh.bestLap : stored.bestLap;
    expected.bestSectors = c.merged_best;
    auto saved = save_bests(store.data, fresh);
    ASSERT_TRUE(saved) << saved.error().message();
    // Checks separately which lap won, so a failure names the lap choice before the whole-record
    // comparison.
    EXPECT_EQ(saved->bestLap == fresh.bestLap, c.new_lap_kept);
    EXPECT_EQ(*saved, expected);
    // The file holds the merged record in the writer's exact text.
    EXPECT_EQ(read_text(store.json), write_bests_json(expected));
    EXPECT_EQ(names_in(store.folder), (std::vector<std::string>{kHash + ".json", kHash + ".lock"}));
  }
}

TEST(BestsFiles, InvalidNewRecordTouchesNothing) {
  Bests invalid = stored_record();
  // An empty track name makes the record invalid.
  invalid.key.trackName.clear();
  Store store;
  expect_invalid_data(save_bests(store.data, invalid));
  // Validation comes before anything on disk: not even the data folder is created.
  EXPECT_FALSE(fs::exists(fs_path(store.data)));

  const std::string text = write_bests_json(stored_record());
  store.put(text);
  // A lap of 20 + 20 + 20 with a best first sector of 21, slower than the lap's own.
  invalid = make_record(kKey, {20.0, 20.0, 20.0}, {21.0, 20.0, 20.0});  // a best sector above the lap's
  expect_invalid_data(save_bests(store.data, invalid));
  EXPECT_EQ(read_text(store.json), text);
  // The folder exists, yet no lock file was created, which shows the record is validated before
  // the lock is taken.
  EXPECT_EQ(names_in(store.folder), std::vector<std::string>{kHash + ".json"}) << "not even the lock file";
}

TEST(BestsFiles, SaveFailsAtOnceWhileAnotherHolderHasTheLock) {
  Store store;
  ASSERT_TRUE(save_bests(store.data, stored_record()));
  const std::string text = read_text(store.json);
  const Bests faster = make_record(kKey, {20.0, 20.0, 20.0}, {19.0, 19.0, 19.0});
  {
    // A separate handle holds the lock for the rest of this block.
    auto holder = platform::File::open_or_create(utf8_of(store.lock));
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->try_lock_exclusive());

    const auto start = std::chrono::steady_clock::now();
    auto saved = save_bests(store.data, faster);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, BestsErrorKind::Other);
    // The save reports the platform's would-block failure as kind Other rather than waiting.
    EXPECT_EQ(saved.error().message(), "lock acquisition failed because the operation would block");
    // Two seconds separates a save that gave up at once from one that waited for the lock.
    EXPECT_LT(took, std::chrono::seconds(2)) << "the save waited for the lock";
    EXPECT_EQ(read_text(store.json), text);
    EXPECT_EQ(names_in(store.folder), (std::vector<std::string>{kHash + ".json", kHash + ".lock"}));

    // Another key has another lock.
    const Bests other = make_record({"a", "b", "short"}, {30.0, 30.0, 30.0}, {30.0, 30.0, 30.0});
    auto unrelated = save_bests(store.data, other);
    EXPECT_TRUE(unrelated) << unrelated.error().message();
  }
  // The holder's handle closed with the block, so the lock is free. faster beats the stored record
  // in the lap (60 against 90) and in every sector (19 against 29, 30, 28), so the merge returns
  // faster unchanged.
  auto saved = save_bests(store.data, faster);
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(*saved, faster);
}

// Temporary files are named H.P.N.tmp: P the process id and N a counter of this process's saves
// that got past the merge. A file already in the way of the name shows which name a save chose:
// the save fails on it and then removes what is at its temporary path.
TEST(BestsFiles, TemporaryNamesCountTheSavesOfTheProcess) {
  Store store;
  ASSERT_TRUE(save_bests(store.data, stored_record()));
  const std::string text = read_text(store.json);
  // The H.P. part of the temporary name, with this process's id.
  const std::string prefix = kHash + "." + std::to_string(platform::current_process_id()) + ".";
  constexpr int kRange = 1024;
  // Occupies all counter values 0 to 1023, so whichever number the next save picks is already
  // taken.
  for (int n = 0; n < kRange; ++n) write_text(store.folder / (prefix + std::to_string(n) + ".tmp"), "in the way");
  // Lists the occupied names that are gone: the save removes what is at its own temporary path
  // after failing, so the gap shows which number it used.
  auto missing = [&] {
    std::vector<int> gone;
    for (int n = 0; n < kRange; ++n) {
      if (!fs::exists(store.folder / (prefix + std::to_string(n) + ".tmp"))) gone.push_back(n);
    }
    return gone;
  };

  const Bests faster = make_record(kKey, {20.0, 20.0, 20.0}, {19.0, 19.0, 19.0});
  auto first = save_bests(store.data, faster);
  // A counter already past 1023 collides with nothing and the save succeeds; the test cannot
  // observe the number then.
  if (first) GTEST_SKIP() << "this process has saved more than " << kRange << " times already";
  EXPECT_EQ(first.error().kind, BestsErrorKind::AlreadyExists) << first.error().message();
  const std::vector<int> after_first = missing();
  // Exactly one name disappeared, which gives the counter value n of the first save.
  ASSERT_EQ(after_first.size(), 1u);
  const int n = after_first[0];
  EXPECT_EQ(read_text(store.json), text);

  // Saves that end before writing take no number.
  {
    auto holder = platform::File::open_or_create(utf8_of(store.lock));
    // With the lock held, the save stops before the merge.
    ASSERT_TRUE(holder && holder->try_lock_exclusive());
    EXPECT_FALSE(save_bests(store.data, faster));
  }
  Bests invalid = faster;
  // One best sector fewer than the lap has sectors, so validation refuses it.
  invalid.bestSectors.pop_back();
  EXPECT_FALSE(save_bests(store.data, invalid));

  auto second = save_bests(store.data, faster);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, BestsErrorKind::AlreadyExists) << second.error().message();
  // The next save used n + 1, so the two saves that stopped early in between took no number.
  EXPECT_EQ(missing(), (std::vector<int>{n, n + 1}));
  EXPECT_EQ(read_text(store.json), text);

  // Clears every occupied name, so the next save's temporary name is free.
  for (int k = 0; k < kRange; ++k) fs::remove(store.folder / (prefix + std::to_string(k) + ".tmp"));
  auto third = save_bests(store.data, faster);
  ASSERT_TRUE(third) << third.error().message();
  EXPECT_EQ(read_text(store.json), write_bests_json(faster));
  // After success no temporary file remains: it became the stored file.
  EXPECT_EQ(names_in(store.folder), (std::vector<std::string>{kHash + ".json", kHash + ".lock"}));
}

// Linux replaces a file that a reader has open; Wine refuses to (access denied) until the reader
// closes it. Either way nothing half-done stays behind.
TEST(BestsFiles, SaveWhileAReaderHasTheFileOpen) {
  Store store;
  ASSERT_TRUE(save_bests(store.data, stored_record()));
  const std::string text = read_text(store.json);
  const Bests faster = make_record(kKey, {20.0, 20.0, 20.0}, {19.0, 19.0, 19.0});
  {
    // The reader keeps the stored file open while the save runs.
    auto reader = platform::File::open_read(utf8_of(store.json));
    ASSERT_TRUE(reader);
    auto saved = save_bests(store.data, faster);
    if (saved) {
      EXPECT_EQ(read_text(store.json), write_bests_json(faster));
    } else {
      // Refusal is accepted only on a Windows build, with kind PermissionDenied and the stored
      // file unchanged.
      EXPECT_TRUE(test::is_windows_build()) << saved.error().message();
      EXPECT_EQ(saved.error().kind, BestsErrorKind::PermissionDenied) << saved.error().message();
      EXPECT_EQ(read_text(store.json), text);
    }
    // Whether the save replaced the file or was refused, no temporary file is left.
    EXPECT_EQ(names_in(store.folder), (std::vector<std::string>{kHash + ".json", kHash + ".lock"}));
  }
  // With the reader closed, the same save goes through.
  auto saved = save_bests(store.data, faster);
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(read_text(store.json), write_bests_json(faster));
}

}  // namespace
}  // namespace revaz::analysis
