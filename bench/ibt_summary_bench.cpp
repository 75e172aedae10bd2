// The summary ibt-lag prints once the simulator releases a file: records per lap, then the
// chosen lap's tyre averages, over a file of about 1 GB (a long session). The file is built from
// the Tsukuba fixture's records repeated, in a temporary folder removed at the end. Reports the
// time and the peak resident memory of the summary (Linux: VmHWM, reset before the benchmark
// runs), which must stay far below the file's size: the summary streams the file, it does not
// hold its records.
#include <benchmark/benchmark.h>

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

int32_t i32_at(const std::vector<char>& bytes, size_t at) {
  int32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// Header, descriptors and session text of the fixture, then its records again and again.
bool build_large_file() {
  std::ifstream in(std::string(REVAZ_TEST_DATA_DIR) + "/tsukuba-formulavee-2laps.ibt", std::ios::binary);
  const std::vector<char> fixture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (fixture.size() < 144) return false;
  const size_t data_offset = static_cast<size_t>(i32_at(fixture, 52));
  const size_t buf_len = static_cast<size_t>(i32_at(fixture, 36));
  const size_t records = (fixture.size() - data_offset) / buf_len;
  g_dir = fs::temp_directory_path() / ("revaz-ibt-summary-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(g_dir);
  g_path = (g_dir / "long-session.ibt").string();
  std::ofstream out(g_path, std::ios::binary);
  out.write(fixture.data(), static_cast<std::streamsize>(data_offset));
  uint64_t size = data_offset;
  while (size < kTargetSize) {
    out.write(fixture.data() + data_offset, static_cast<std::streamsize>(records * buf_len));
    size += records * buf_len;
  }
  out.close();
  g_size = size;
  return static_cast<bool>(out);
}

uint64_t peak_resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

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
