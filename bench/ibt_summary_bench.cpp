// The summary ibt-lag prints once the simulator releases a file: records per lap, then the
// chosen lap's tyre averages, over a file of about 1 GB (a long session). The file is built from
// the Tsukuba fixture's records repeated, in a temporary folder removed at the end. Reports the
// time and the peak resident memory of the summary (Linux: VmHWM, reset before the benchmark
// runs), which must stay far below the file's size: the summary streams the file, it does not
// hold its records.
#include <benchmark/benchmark.h>

#include "common/large_ibt.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/ibt_lag/ibt_summary.h"
#include "platform/file.h"

namespace {

constexpr uint64_t kTargetSize = 1ull << 30;
constexpr double kPeakLimitMb = 64.0;

using bench_common::peak_resident_kib;

void SummarizeReleasedIbt(benchmark::State& state) {
  const bench_common::LargeIbt& large = bench_common::large_ibt();
  std::vector<std::string> lines;
  for (auto _ : state) {
    auto summary = revaz::app::summarize_released_ibt(
        large.path, [](const std::string& p) { return revaz::platform::File::open_read(p); });
    if (!summary) return state.SkipWithError("the summary failed");
    lines = std::move(*summary);
    benchmark::DoNotOptimize(lines);
  }
  const double peak_mb = static_cast<double>(peak_resident_kib()) / 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * large.size));
  state.counters["file_MB"] = static_cast<double>(large.size) / 1e6;
  state.counters["peak_rss_MB"] = peak_mb;
  state.SetLabel(lines.empty() ? std::string() : lines[0]);
  if (peak_mb >= kPeakLimitMb) state.SkipWithError("peak resident memory at or above 64 MB");
}
BENCHMARK(SummarizeReleasedIbt)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return bench_common::run_over_repeated_tsukuba(argc, argv, "ibt_summary_bench", "long-session.ibt", kTargetSize);
}
