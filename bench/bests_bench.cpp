// The bests store on a 7 km track: save_bests of a record with 7,000 metre times and three
// sectors into a fresh data folder (the first save of a key, and a save over a stored record,
// which also reads and merges it), each forced to disk, and load_bests of the stored file. The
// size of the file is reported as json_bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "analysis/bests/bests_files.h"
#include "analysis/bests/bests_json.h"
#include "analysis/bests/bests_record.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace {

using namespace revaz::analysis;
using revaz::test::TempDir;
using revaz::test::utf8_of;

// A lap of 7000.4 m in about 138 s with speed varying along it, so the metre times have as many
// digits as real ones.
Bests seven_km_record() {
  Bests b;
  b.key = {"dallarap217", "spa", "gp"};
  b.trackM = 7000.4f;
  b.sectorStarts = {0.0f, 0.3127f, 0.6781f};
  b.bestLap.timeS.reserve(7000);
  double t = 0.0;
  for (int m = 0; m < 7000; ++m) {
    const double speed = 52.0 + 20.0 * std::sin(static_cast<double>(m) / 180.0);  // m/s
    t += 1.0 / speed;
    b.bestLap.timeS.push_back(static_cast<float>(t));
  }
  const double lap = static_cast<double>(b.bestLap.timeS.back()) - 0.0123456;
  b.bestLap.sectors = {lap * 0.3127, lap * (0.6781 - 0.3127), lap * (1.0 - 0.6781)};
  b.bestSectors = {b.bestLap.sectors[0] - 0.137, b.bestLap.sectors[1] - 0.051, b.bestLap.sectors[2]};
  return b;
}

void report_size(benchmark::State& state, const Bests& record) {
  state.counters["json_bytes"] = static_cast<double>(write_bests_json(record).size());
}

// The first save of a key: nothing stored, so no read and no merge; the stored file is removed
// (outside the timing) before each save.
void BM_SaveBestsFirst(benchmark::State& state) {
  const Bests record = seven_km_record();
  if (!record.is_valid()) {
    state.SkipWithError("the 7 km record is not valid");
    return;
  }
  const TempDir folder;
  const std::string data = utf8_of(folder.path());
  const std::string stored = bests_file_path(data, record.key);
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ignored;
    std::filesystem::remove(stored, ignored);
    state.ResumeTiming();
    auto saved = save_bests(data, record);
    if (!saved) {
      state.SkipWithError(saved.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(saved);
  }
  report_size(state, record);
}
BENCHMARK(BM_SaveBestsFirst)->Unit(benchmark::kMillisecond);

// A save over a stored record of the same key: read, merged, written and forced to disk.
void BM_SaveBestsOverStored(benchmark::State& state) {
  const Bests record = seven_km_record();
  const TempDir folder;
  const std::string data = utf8_of(folder.path());
  if (auto first = save_bests(data, record); !first) {
    state.SkipWithError(first.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto saved = save_bests(data, record);
    if (!saved) {
      state.SkipWithError(saved.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(saved);
  }
  report_size(state, record);
}
BENCHMARK(BM_SaveBestsOverStored)->Unit(benchmark::kMillisecond);

void BM_LoadBests(benchmark::State& state) {
  const Bests record = seven_km_record();
  const TempDir folder;
  const std::string data = utf8_of(folder.path());
  if (auto first = save_bests(data, record); !first) {
    state.SkipWithError(first.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto loaded = load_bests(data, record.key);
    if (!loaded || !*loaded) {
      state.SkipWithError(loaded ? "the stored record is missing" : loaded.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(loaded);
  }
  auto check = load_bests(data, record.key);
  if (!check || !*check || !(**check == record)) state.SkipWithError("the loaded record differs from the saved one");
  report_size(state, record);
}
BENCHMARK(BM_LoadBests)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
