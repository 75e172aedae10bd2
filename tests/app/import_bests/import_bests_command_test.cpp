// The import-bests command as a user meets it: the real program on folders of real and derived
// .ibt files, its two streams, its exit status and the bests files it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "analysis/bests/bests_files.h"
#include "platform/environment.h"
#include "support/environment_variables.h"
#include "support/named_pipe.h"
#include "support/run_captured.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/tool_path.h"
#include "support/windows_build.h"

namespace revaz::app {
namespace {

using test::fs_path;
using test::utf8_of;

namespace fs = std::filesystem;
using test::CapturedRun;
using test::TempDir;
using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr const char* kTsukuba = "tsukuba-formulavee-2laps.ibt";
constexpr const char* kSpielberg = "spielberg-short.ibt";
const analysis::BestsKey kTsukubaKey{"formulavee", "tsukuba 1kouter", ""};

const std::string kEndedWithErrors =
    "Error: La importaci\u00f3n termin\u00f3 con errores; los mejores guardados se conservan.\n";
const std::string kNoDataFolder = "Error: No se encontr\u00f3 el directorio de datos; us\u00e1 --data-dir.\n";
const std::string kStoreWarning = "No se pudieron leer/guardar los mejores hist\u00f3ricos (";

std::string summary(int files, int laps, int without_laps, int errors) {
  return "Importaci\u00f3n local: " + std::to_string(files) + " archivos, " + std::to_string(laps) +
         " vueltas v\u00e1lidas, " + std::to_string(without_laps) + " archivos sin vueltas completas, " +
         std::to_string(errors) + " errores.\n";
}

CapturedRun run_revaz(const Args& args) { return test::run_captured(test::tool_path("re-vaz"), args); }

CapturedRun run_import(const std::string& folder, const std::string& data) {
  return run_revaz({"import-bests", folder, "--data-dir", data});
}

// Writes bytes to a path under the temporary folder, making the folders on the way.
void put(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(fs_path(dir.file(name)).parent_path());
  test::write_file(dir.file(name), bytes);
}

// Every file of the data folder's bests folder with its contents.
std::map<std::string, Bytes> bests_files(const std::string& data) {
  std::map<std::string, Bytes> files;
  const fs::path folder = fs_path(data) / "bests";
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[utf8_of(entry.path().filename())] = test::read_file(utf8_of(entry.path()));
  }
  return files;
}

size_t records_in(const std::map<std::string, Bytes>& files) {
  size_t n = 0;
  for (const auto& [name, bytes] : files) n += name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
  return n;
}

// The Tsukuba file with the player's car path blanked: the same laps, but no bests key. The
// blank keeps the text's length, so no offset moves.
Bytes tsukuba_without_car_path() {
  Bytes bytes = test::read_data(kTsukuba);
  const std::string from = "CarPath: formulavee\n";
  const std::string to = "CarPath:           \n";
  std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    ADD_FAILURE() << "the session text no longer holds one car path";
    return bytes;
  }
  std::copy(to.begin(), to.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
  return bytes;
}

TEST(ImportBests, ImportsEveryIbtFileOfTheTreeAndNothingElse) {
  TempDir dir;
  const Bytes tsukuba = test::read_data(kTsukuba);
  put(dir, "in/a.ibt", tsukuba);
  put(dir, "in/sub/b.IBT", test::read_data(kSpielberg));
  // Telemetry under other names is not imported: these would add a file and a lap each.
  put(dir, "in/notes.txt", tsukuba);
  put(dir, "in/c.ibt.bak", tsukuba);
  put(dir, "in/sub/ibt", tsukuba);
  const std::string data = dir.file("data");

  const CapturedRun run = run_import(dir.file("in"), data);
  EXPECT_EQ(run.err, "");
  // Tsukuba gives two validated laps. The simulator moves the lap number on as the car crosses
  // the line from the pit exit, a moment before the distance wraps: lap 1's first two frames read
  // LapDistPct -0.000243 and -0.000025. That close to the line the car is on lap 1, so lap 1
  // begins at a line crossing (placed where the fraction passes 0) and is a clean lap, as lap 2
  // is. Spielberg's short recording holds no complete lap of its player.
  EXPECT_EQ(run.out, summary(2, 2, 1, 0));
  EXPECT_EQ(run.status, 0);

  const auto files = bests_files(data);
  EXPECT_EQ(records_in(files), 1u);
  auto loaded = analysis::load_bests(data, kTsukubaKey);
  ASSERT_TRUE(loaded) << loaded.error().message();
  ASSERT_TRUE(*loaded);
  const analysis::Bests& bests = **loaded;
  EXPECT_EQ(bests.trackM, 680.0f);
  EXPECT_EQ(bests.sectorStarts, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(bests.bestLap.timeS.size(), 680u);
  ASSERT_EQ(bests.bestLap.sectors.size(), 4u);
  double sum = 0.0;
  for (double s : bests.bestLap.sectors) sum += s;
  // Lap 2, within 5 ms of the simulator's own 23.9797; lap 1 took 25.912 s (its 25.9145).
  EXPECT_NEAR(sum, 23.9786, 1e-4);
  // Each sector's best of the two laps: lap 1 was quicker through the last one.
  const std::vector<double> lap_one = {7.3533, 6.3961, 4.8581, 7.3043};
  ASSERT_EQ(bests.bestSectors.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(bests.bestSectors[i], std::min(bests.bestLap.sectors[i], lap_one[i]), 1e-4) << i;
  }
  EXPECT_LT(bests.bestSectors[3], bests.bestLap.sectors[3]);
}

TEST(ImportBests, ASecondImportOfTheSameFilesChangesNoBestsFile) {
  TempDir dir;
  put(dir, "in/a.ibt", test::read_data(kTsukuba));
  put(dir, "in/sub/b.ibt", test::read_data(kSpielberg));
  const std::string data = dir.file("data");

  const CapturedRun first = run_import(dir.file("in"), data);
  ASSERT_EQ(first.status, 0) << first.err;
  const auto before = bests_files(data);
  ASSERT_EQ(records_in(before), 1u);

  // The same lap is validated and merged again; it improves nothing, so nothing is written.
  const CapturedRun second = run_import(dir.file("in"), data);
  EXPECT_EQ(second.out, summary(2, 2, 1, 0));
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(bests_files(data), before);
}

TEST(ImportBests, AFileThatFailsIsCountedAndTheImportEndsWithAnError) {
  const std::string garbage = "this is not a telemetry file";
  struct Case {
    std::string what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"a file the reader rejects", Bytes(garbage.begin(), garbage.end())},
      {"an empty file", {}},
      // Its lap is validated but can be stored under no key.
      {"laps that make no bests key", tsukuba_without_car_path()},
  };
  for (const auto& c : cases) {
    TempDir dir;
    put(dir, "in/a.ibt", test::read_data(kTsukuba));
    put(dir, "in/sub/bad.ibt", c.bytes);
    const std::string data = dir.file("data");

    const CapturedRun run = run_import(dir.file("in"), data);
    EXPECT_EQ(run.out, summary(2, 2, 0, 1)) << c.what;
    EXPECT_EQ(run.err, kEndedWithErrors) << c.what;
    EXPECT_EQ(run.status, 1) << c.what;
    // The good file's bests are saved all the same.
    auto loaded = analysis::load_bests(data, kTsukubaKey);
    ASSERT_TRUE(loaded) << c.what;
    EXPECT_TRUE(*loaded) << c.what;
    EXPECT_EQ(records_in(bests_files(data)), 1u) << c.what;
  }
}

TEST(ImportBests, AStoreThatCannotBeWrittenIsReportedOncePerFile) {
  TempDir dir;
  put(dir, "in/a.ibt", test::read_data(kTsukuba));
  put(dir, "in/sub/b.ibt", test::read_data(kTsukuba));
  // A file where the data folder should be.
  put(dir, "data", Bytes{'x'});

  const CapturedRun run = run_import(dir.file("in"), dir.file("data"));
  EXPECT_EQ(run.out, summary(2, 0, 0, 2));
  EXPECT_EQ(run.status, 1);
  // One warning from each file's processor, naming the kind of failure in one word, then the
  // final message. The kind depends on the system.
  std::vector<std::string> lines;
  for (size_t from = 0; from < run.err.size();) {
    const size_t end = run.err.find('\n', from);
    lines.push_back(run.err.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from));
    from = end == std::string::npos ? run.err.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << run.err;
  for (size_t i = 0; i < 2; ++i) {
    const std::string& line = lines[i];
    ASSERT_GT(line.size(), kStoreWarning.size() + 3) << line;
    EXPECT_EQ(line.substr(0, kStoreWarning.size()), kStoreWarning) << line;
    EXPECT_EQ(line.substr(line.size() - 3), ").\n") << line;
    const std::string kind = line.substr(kStoreWarning.size(), line.size() - 3 - kStoreWarning.size());
    EXPECT_FALSE(kind.empty()) << line;
    const bool one_word =
        std::all_of(kind.begin(), kind.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); });
    EXPECT_TRUE(one_word) << line;
  }
  EXPECT_EQ(lines[2], kEndedWithErrors);
}

TEST(ImportBests, AFolderThatCannotBeWalkedPrintsNoSummary) {
  TempDir dir;
  const std::string data = dir.file("data");
  const CapturedRun run = run_import(dir.file("missing"), data);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: No se pudo recorrer la carpeta de telemetr\u00eda (NotFound).\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(fs_path(data)));
}

#ifdef _WIN32

// The program run with APPDATA and HOME set as given (none: removed), given back afterwards.
CapturedRun run_with_variables(const std::optional<std::string>& value, const Args& args) {
  const std::optional<std::string> appdata = platform::environment_variable("APPDATA");
  const std::optional<std::string> home = platform::environment_variable("HOME");
  test::set_environment_variable("APPDATA", value);
  test::set_environment_variable("HOME", value);
  const CapturedRun run = run_revaz(args);
  test::set_environment_variable("APPDATA", appdata);
  test::set_environment_variable("HOME", home);
  return run;
}
#else
CapturedRun run_with_variables(const std::optional<std::string>& value, const Args& args) {
  Args env_args = value ? Args{"APPDATA=" + *value, "HOME=" + *value} : Args{"-u", "APPDATA", "-u", "HOME"};
  env_args.push_back(test::tool_path("re-vaz"));
  env_args.insert(env_args.end(), args.begin(), args.end());
  return test::run_captured("/usr/bin/env", env_args);
}
#endif

TEST(ImportBests, WithoutADataFolderNothingIsWalked) {
  TempDir dir;
  // A folder that does not exist: walking it would fail with another message.
  const Args args = {"import-bests", dir.file("missing")};
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    const std::string what = value ? "set but empty" : "unset";
    const CapturedRun run = run_with_variables(value, args);
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(run.err, kNoDataFolder) << what;
    EXPECT_EQ(run.status, 1) << what;
  }
}

// A named pipe named like a telemetry file would make a plain open wait for a writer for ever.
TEST(ImportBests, ANamedPipeIsAFileThatFailsAndTheWalkGoesOn) {
  TempDir dir;
  put(dir, "in/s.ibt", test::read_data(kSpielberg));
  if (!test::make_named_pipe(dir.file("in/x.ibt"))) GTEST_SKIP() << "no named pipes in the file system";
  const std::string data = dir.file("data");

  const CapturedRun run = run_import(dir.file("in"), data);
  EXPECT_EQ(run.out, summary(2, 0, 1, 1));
  EXPECT_EQ(run.err, kEndedWithErrors);
  EXPECT_EQ(run.status, 1);
}

TEST(ImportBests, LinksAreNotFollowed) {
  if (test::is_windows_build()) GTEST_SKIP() << "makes symbolic links the Linux way";
  TempDir dir;
  put(dir, "elsewhere/t.ibt", test::read_data(kTsukuba));
  fs::create_directories(fs_path(dir.file("in")));
  fs::create_directory_symlink(fs_path(dir.file("elsewhere")), fs_path(dir.file("in/linked-folder")));
  fs::create_symlink(fs_path(dir.file("elsewhere/t.ibt")), fs_path(dir.file("in/linked.ibt")));
  const std::string data = dir.file("data");

  const CapturedRun run = run_import(dir.file("in"), data);
  EXPECT_EQ(run.out, summary(0, 0, 0, 0));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(bests_files(data).empty());
}

}  // namespace
}  // namespace revaz::app
