// The summary ibt-lag prints once the simulator releases a file: records per lap, then the
// chosen lap's tyre averages, over a file of about 1 GB (a long session). The file is built from
// the Tsukuba fixture's records repeated, in a temporary folder removed at the end. Reports the
// time and the peak resident memory of the summary (Linux: VmHWM, reset before the benchmark
// runs), which must stay far below the file's size: the summary streams the file, it does not
// hold its records.
#include <benchmark/benchmark.h>

#include "common/large_ibt.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/ibt_lag/ibt_summary.h"
#include "platform/file.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kTargetSize = 1ull << 30;
constexpr double kPeakLimitMb = 64.0;

fs::path g_dir;
std::string g_path;
uint64_t g_size = 0;

bool build_large_file() {
  g_dir = bench_common::new_temp_folder("revaz-ibt-summary-bench");
  g_path = (g_dir / "long-session.ibt").string();
  g_size = bench_common::write_repeated_tsukuba(g_path, kTargetSize);
  return g_size != 0;
}

using bench_common::peak_resident_kib;
using bench_common::reset_peak_resident;

void SummarizeReleasedIbt(benchmark::State& state) {
  std::vector<std::string> lines;
  for (auto _ : state) {
    auto summary = revaz::app::summarize_released_ibt(
        g_path, [](const std::string& p) { return revaz::platform::File::open_read(p); });
    if (!summary) return state.SkipWithError("the summary failed");
    lines = std::move(*summary);
    benchmark::DoNotOptimize(lines);
  }
  const double peak_mb = static_cast<double>(peak_resident_kib()) / 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
  state.counters["file_MB"] = static_cast<double>(g_size) / 1e6;
  state.counters["peak_rss_MB"] = peak_mb;
  state.SetLabel(lines.empty() ? std::string() : lines[0]);
  if (peak_mb >= kPeakLimitMb) state.SkipWithError("peak resident memory at or above 64 MB");
}
BENCHMARK(SummarizeReleasedIbt)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!build_large_file()) {
    std::fprintf(stderr, "ibt_summary_bench: cannot build the large file\n");
    return 1;
  }
  reset_peak_resident();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(g_dir, ignored);
  return 0;
}
