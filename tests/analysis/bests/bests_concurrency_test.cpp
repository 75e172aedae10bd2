// The bests store with real processes: savers killed at any moment, and many processes and threads
// saving one key at once. The programs are bests_saver (tests/support/tools), which saves the
// seeded records of support/bests_laps.h and prints which of them it saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/bests/bests_files.h"
#include "analysis/bests/bests_json.h"
#include "platform/file.h"
#include "support/background_program.h"
#include "support/bests_laps.h"
#include "support/run_captured.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/tool_path.h"
#include "support/windows_build.h"

namespace revaz::analysis {
namespace {

using test::read_text;
using test::utf8_of;

namespace fs = std::filesystem;

const std::string kCar = "saver_car";
const std::string kTrack = "saver_track";
const BestsKey kKey{kCar, kTrack, ""};
const std::string kWouldBlock = "lock acquisition failed because the operation would block";

struct SaverLine {
  bool ok = false;
  uint32_t index = 0;
  std::string rest;  // the sum, or the failure's message
};

// The complete lines a saver printed; a line cut short by a kill is left out.
std::vector<SaverLine> saver_lines(const std::string& out) {
  std::vector<SaverLine> lines;
  size_t at = 0;
  for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = out.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string verdict;
    SaverLine parsed;
    words >> verdict >> parsed.index;
    std::getline(words >> std::ws, parsed.rest);
    EXPECT_TRUE(verdict == "ok" || verdict == "fail") << line;
    parsed.ok = verdict == "ok";
    lines.push_back(parsed);
  }
  return lines;
}

std::optional<Bests> stored(const std::string& data) {
  auto loaded = load_bests(data, kKey);
  if (!loaded) {
    ADD_FAILURE() << "the bests file cannot be read: " << loaded.error().message();
    return std::nullopt;
  }
  return *loaded;
}

// A saver killed at random moments, again and again: whenever it died, the bests file is a
// complete record holding every save it reported, and at most the one save it was doing then.
TEST(BestsConcurrency, KilledSaverLeavesACompleteFile) {
  if (test::is_windows_build()) GTEST_SKIP() << "killing a process at a random moment is tested on Linux";
  test::TempDir dir;
  const std::string data = utf8_of(dir.path() / "data");
  const fs::path json = fs::path(dir.path() / "data" / "bests") / fs::path(bests_file_path(data, kKey)).filename();
  std::mt19937 random(20240624);
  std::uniform_int_distribution<int> delay_ms(1, 30);

  // Every record known to be in the store: those a saver reported saved, and the one a killed
  // saver was doing when the file shows that it landed.
  std::vector<Bests> landed;
  size_t attempted = 0;
  int rounds = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (attempted < 200 && std::chrono::steady_clock::now() < deadline) {
    const uint32_t seed = 100 + static_cast<uint32_t>(rounds);
    const std::string out = dir.file("out" + std::to_string(rounds));
    const std::string err = dir.file("err" + std::to_string(rounds));
    {
      test::BackgroundProgram saver(test::tool_path("bests_saver"), {data, kCar, kTrack, "200", std::to_string(seed)},
                                    {}, out, err);
      // Timed from the first save on: a slow start (a sanitizer build) would otherwise eat the delay.
      const auto started = std::chrono::steady_clock::now();
      while (read_text(fs::path(err)).empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    }  // killed here (SIGKILL) unless it had finished
    ++rounds;
    const std::vector<SaverLine> lines = saver_lines(read_text(fs::path(out)));
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_TRUE(lines[i].ok) << "save " << i << ": " << lines[i].rest;
      ASSERT_EQ(lines[i].index, i);
      landed.push_back(test::bests_lap_record(kCar, kTrack, seed, static_cast<uint32_t>(i)));
    }
    attempted += lines.size() + (lines.size() < 200 ? 1 : 0);

    const std::optional<Bests> now = stored(data);
    if (HasFailure()) return;
    const std::optional<Bests> without =
        landed.empty() ? std::nullopt : std::optional<Bests>(test::expected_merge(landed));
    if (lines.size() < 200 && now != without) {
      landed.push_back(test::bests_lap_record(kCar, kTrack, seed, static_cast<uint32_t>(lines.size())));
      ASSERT_EQ(now, test::expected_merge(landed))
          << "round " << rounds << ": the file holds neither the reported saves nor those and the one under way";
    } else {
      ASSERT_EQ(now, without) << "round " << rounds << ": the file lacks reported saves";
    }
    if (now) {
      EXPECT_EQ(read_text(json), write_bests_json(*now));
    }
  }
  ASSERT_FALSE(landed.empty()) << "no save finished before a kill in " << rounds << " rounds";

  // Temporary files left by the kills stand in nobody's way, and no lock stayed taken.
  const auto finish = test::run_captured(test::tool_path("bests_saver"), {data, kCar, kTrack, "20", "99"});
  ASSERT_EQ(finish.status, 0) << finish.err;
  const std::vector<SaverLine> lines = saver_lines(finish.out);
  ASSERT_EQ(lines.size(), 20u);
  for (const SaverLine& line : lines) {
    ASSERT_TRUE(line.ok) << line.rest;
    landed.push_back(test::bests_lap_record(kCar, kTrack, 99, line.index));
  }
  EXPECT_EQ(stored(data), test::expected_merge(landed));
}

// Four processes of two threads each save 25 laps apiece for one key. Each save either goes
// through or finds the lock taken; afterwards the file is the merge of exactly the saves that
// went through.
TEST(BestsConcurrency, ProcessesAndThreadsSavingOneKey) {
  test::TempDir dir;
  const std::string data = utf8_of(dir.path() / "data");
  constexpr int kProcesses = 4;
  constexpr int kSavesEach = 50;
  std::vector<test::CapturedRun> runs(kProcesses);
  std::vector<std::thread> starters;
  for (int p = 0; p < kProcesses; ++p) {
    starters.emplace_back([&, p] {
      runs[p] = test::run_captured(test::tool_path("bests_saver"), {data, kCar, kTrack, std::to_string(kSavesEach),
                                                                    std::to_string(500 + p), "--threads", "2"});
    });
  }
  for (std::thread& t : starters) t.join();

  std::vector<Bests> saved;
  int refused = 0;
  for (int p = 0; p < kProcesses; ++p) {
    SCOPED_TRACE("process " + std::to_string(p));
    ASSERT_EQ(runs[p].status, 0) << runs[p].err;
    const std::vector<SaverLine> lines = saver_lines(runs[p].out);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kSavesEach)) << runs[p].out;
    std::vector<bool> seen(kSavesEach, false);
    for (const SaverLine& line : lines) {
      ASSERT_LT(line.index, static_cast<uint32_t>(kSavesEach));
      EXPECT_FALSE(seen[line.index]) << "save " << line.index << " reported twice";
      seen[line.index] = true;
      if (line.ok) {
        saved.push_back(test::bests_lap_record(kCar, kTrack, 500 + p, line.index));
      } else {
        EXPECT_EQ(line.rest, kWouldBlock);
        ++refused;
      }
    }
  }
  ASSERT_FALSE(saved.empty());
  // Distinct sums make the expected best lap independent of the order the saves went in.
  std::vector<double> sums;
  for (const Bests& b : saved) sums.push_back(test::sector_sum(b.bestLap));
  std::sort(sums.begin(), sums.end());
  ASSERT_TRUE(sums.size() < 2 || sums[0] < sums[1]);

  const Bests expected = test::expected_merge(saved);
  EXPECT_EQ(stored(data), expected) << saved.size() << " saves went through, " << refused << " found the lock taken";
  const fs::path folder = dir.path() / "data" / "bests";
  EXPECT_EQ(read_text(folder / fs::path(bests_file_path(data, kKey)).filename()), write_bests_json(expected));
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << utf8_of(entry.path().filename());
  }
}

// The lock is seen across processes: while this process holds it, another one's saves fail at
// once; once it is released they go through.
TEST(BestsConcurrency, SaverInAnotherProcessFindsTheLockTaken) {
  test::TempDir dir;
  const std::string data = utf8_of(dir.path() / "data");
  const fs::path folder = dir.path() / "data" / "bests";
  fs::create_directories(folder);
  const fs::path json = folder / fs::path(bests_file_path(data, kKey)).filename();
  fs::path lock_path = json;
  lock_path.replace_extension(".lock");
  {
    auto holder = platform::File::open_or_create(utf8_of(lock_path));
    ASSERT_TRUE(holder) << holder.error().text();
    ASSERT_TRUE(holder->try_lock_exclusive());
    const auto run = test::run_captured(test::tool_path("bests_saver"), {data, kCar, kTrack, "3", "7"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<SaverLine> lines = saver_lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (const SaverLine& line : lines) {
      EXPECT_FALSE(line.ok);
      EXPECT_EQ(line.rest, kWouldBlock);
    }
    EXPECT_FALSE(fs::exists(json));
  }
  const auto run = test::run_captured(test::tool_path("bests_saver"), {data, kCar, kTrack, "3", "7"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<Bests> saved;
  for (const SaverLine& line : saver_lines(run.out)) {
    EXPECT_TRUE(line.ok) << line.rest;
    saved.push_back(test::bests_lap_record(kCar, kTrack, 7, line.index));
  }
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(stored(data), test::expected_merge(saved));
}

}  // namespace
}  // namespace revaz::analysis
