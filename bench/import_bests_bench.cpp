// `import-bests` over a telemetry folder of 100 copies of the Tsukuba fixture (3.6 MB, 3,429
// samples, two validated laps each), in 10 folders of 10 files with half of each folder's files
// one level further down. The tree is built in a temporary folder once and removed at the end.
//
// - BM_ImportBests: the command's walk (`import_folder`, everything `run_import_bests` does but
//   print the summary line) into a fresh data folder per run. Each run makes two saves (the first
//   file's two laps, the second one faster; the other 99 copies merge the same laps, change
//   nothing and save nothing), forced to disk, and 102 loads (one per file at its session start,
//   one inside each save).
// - BM_ReplayWithoutStore: the same files through the same reader, adapter and sector
//   processor with no data folder: every lap is still validated, nothing is loaded or saved.
//   The difference to BM_ImportBests is what the store costs a run.
// - BM_SaveTsukubaRecord / BM_LoadTsukubaRecord: one save (into an empty bests folder, forced to
//   disk) and one load of the record the import writes, for scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/bests/bests_files.h"
#include "analysis/sectors/sector_processor.h"
#include "app/import_bests/import_bests_command.h"
#include "platform/file.h"
#include "recording/ibt/ibt_reader.h"
#include "sim/iracing/iracing_adapter.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace revaz;

constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 10;
constexpr uint64_t kFiles = kFolders * kFilesPerFolder;
constexpr uint64_t kLapsPerFile = 2;
const analysis::BestsKey kTsukubaKey{"formulavee", "tsukuba 1kouter", ""};

// The telemetry tree and a data folder beside it, under the system's temporary folder.
class Tree {
 public:
  Tree() {
    const fs::path source = fs::path(REVAZ_TEST_DATA_DIR) / "tsukuba-formulavee-2laps.ibt";
    for (int f = 0; f < kFolders; ++f) {
      const fs::path folder = telemetry() / ("folder-" + std::to_string(f));
      fs::create_directories(folder / "older");
      for (int i = 0; i < kFilesPerFolder; ++i) {
        const fs::path at = (i % 2 == 0 ? folder : folder / "older") / ("session-" + std::to_string(i) + ".ibt");
        fs::copy_file(source, at);
        files_.push_back(at.string());
      }
    }
  }

  fs::path telemetry() const { return root_.path() / "telemetry"; }
  std::string data() const { return root_.file("data"); }
  const std::vector<std::string>& files() const { return files_; }

  void remove_data() const {
    std::error_code ignored;
    fs::remove_all(data(), ignored);
  }

 private:
  test::TempDir root_;
  std::vector<std::string> files_;
};

// Built at the first benchmark that needs it, removed when the program ends.
const Tree& tree() {
  static const Tree tree;
  return tree;
}

bool expected_counters(const app::ImportCounters& c) {
  return c.files == kFiles && c.valid_laps == kLapsPerFile * kFiles && c.files_without_laps == 0 && c.errors == 0;
}

void BM_ImportBests(benchmark::State& state) {
  const Tree& t = tree();
  for (auto _ : state) {
    state.PauseTiming();
    t.remove_data();
    state.ResumeTiming();
    app::ImportCounters counters;
    auto walked = app::import_folder(t.telemetry().string(), t.data(), counters);
    if (!walked || !expected_counters(counters)) {
      state.SkipWithError("the import did not validate two laps in each of the 100 files");
      return;
    }
  }
  state.counters["files"] = static_cast<double>(kFiles);
}
BENCHMARK(BM_ImportBests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What import_ibt_file does for one file, with a processor that has no data folder.
std::optional<uint64_t> replay(const std::string& path) {
  auto file = platform::File::open_read(path);
  if (!file) return std::nullopt;
  auto reader = recording::IbtReader::open(std::move(*file));
  if (!reader) return std::nullopt;
  sim::IracingAdapter adapter;
  analysis::SectorProcessor processor(std::nullopt);
  for (;;) {
    auto event = reader->next_event();
    if (!event) return std::nullopt;
    if (!*event) break;
    if (const sim::SimFrame* frame = adapter.on_event(**event)) processor.update(*frame);
  }
  return processor.validated_laps();
}

void BM_ReplayWithoutStore(benchmark::State& state) {
  const Tree& t = tree();
  for (auto _ : state) {
    uint64_t laps = 0;
    for (const std::string& path : t.files()) {
      const std::optional<uint64_t> n = replay(path);
      if (!n) {
        state.SkipWithError("a copy could not be replayed");
        return;
      }
      laps += *n;
    }
    if (laps != kLapsPerFile * kFiles) {
      state.SkipWithError("the replay did not validate two laps in each of the 100 files");
      return;
    }
  }
  state.counters["files"] = static_cast<double>(kFiles);
}
BENCHMARK(BM_ReplayWithoutStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The record an import of the tree leaves in the store.
std::optional<analysis::Bests> imported_record(const Tree& t) {
  t.remove_data();
  app::ImportCounters counters;
  if (!app::import_folder(t.telemetry().string(), t.data(), counters)) return std::nullopt;
  auto loaded = analysis::load_bests(t.data(), kTsukubaKey);
  if (!loaded || !*loaded) return std::nullopt;
  return **loaded;
}

void BM_SaveTsukubaRecord(benchmark::State& state) {
  const Tree& t = tree();
  const std::optional<analysis::Bests> record = imported_record(t);
  if (!record) {
    state.SkipWithError("the import stored no Tsukuba record");
    return;
  }
  const std::string stored = analysis::bests_file_path(t.data(), record->key);
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ignored;
    fs::remove(stored, ignored);
    state.ResumeTiming();
    auto saved = analysis::save_bests(t.data(), *record);
    if (!saved) {
      state.SkipWithError(saved.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(saved);
  }
}
BENCHMARK(BM_SaveTsukubaRecord)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LoadTsukubaRecord(benchmark::State& state) {
  const Tree& t = tree();
  if (!imported_record(t)) {
    state.SkipWithError("the import stored no Tsukuba record");
    return;
  }
  for (auto _ : state) {
    auto loaded = analysis::load_bests(t.data(), kTsukubaKey);
    if (!loaded || !*loaded) {
      state.SkipWithError("the stored record could not be loaded");
      return;
    }
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadTsukubaRecord)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
