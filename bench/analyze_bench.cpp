// `analyze` end to end on an hour of telemetry: a file built from the Tsukuba fixture's records
// repeated (about 216,000 samples at 60 Hz, 230 MB), with SessionTime, SessionTick and Lap
// rewritten so that time and laps run on, in a temporary folder removed at the end. Each run
// reads the file, builds the laps and writes the report (removed before the next run).
//
// Reports the time of a run, the peak resident memory of the runs (Linux: VmHWM, reset before the
// benchmark) and, for scale, the time of reading the file once through the page cache the way
// `cat FILE > /dev/null` does.
#include <benchmark/benchmark.h>

#include "common/large_ibt.h"

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "app/analyze/analyze_command.h"
#include "sdk/layout.h"
#include "sdk/sdk_header.h"
#include "sdk/var_header.h"
#include "support/ibt_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kTargetSamples = 60 * 60 * 60;  // one hour at 60 Hz

fs::path g_dir;
std::string g_path;
uint64_t g_size = 0;
uint64_t g_samples = 0;

template <class T>
T load(const std::vector<char>& bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

template <class T>
void store(std::vector<char>& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

bool build_hour_file() {
  std::vector<char> fixture = bench_common::tsukuba_fixture();
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(fixture.data()), fixture.size());
  auto header = revaz::sdk::SdkHeader::parse(bytes);
  if (!header) return false;
  auto vars = revaz::sdk::parse_var_headers(bytes.subspan(static_cast<size_t>(header->varHeaderOffset)),
                                            static_cast<uint64_t>(header->numVars));
  if (!vars) return false;
  const auto layout = revaz::sdk::Layout::make(std::move(*vars), header->tickRate, static_cast<uint64_t>(header->bufLen));
  const revaz::sdk::VarHeader* time = layout->find("SessionTime");
  const revaz::sdk::VarHeader* tick = layout->find("SessionTick");
  const revaz::sdk::VarHeader* lap = layout->find("Lap");
  if (time == nullptr || tick == nullptr || lap == nullptr) return false;

  const auto data_offset = static_cast<size_t>(header->varBuf[0].bufOffset);
  const auto buf_len = static_cast<size_t>(header->bufLen);
  const size_t records = (fixture.size() - data_offset) / buf_len;
  const double first_time = load<double>(fixture, data_offset + time->offset);
  const double last_time = load<double>(fixture, data_offset + (records - 1) * buf_len + time->offset);
  const double span = last_time - first_time + 1.0 / 60.0;
  const int32_t first_lap = load<int32_t>(fixture, data_offset + lap->offset);
  const int32_t last_lap = load<int32_t>(fixture, data_offset + (records - 1) * buf_len + lap->offset);
  const int32_t laps_per_copy = last_lap - first_lap + 1;

  const uint64_t copies = (kTargetSamples + records - 1) / records;
  g_samples = copies * records;
  std::vector<char> head(fixture.begin(), fixture.begin() + static_cast<ptrdiff_t>(data_offset));
  // The disk sub-header's record count must match the records written.
  store<int32_t>(head, revaz::test::ibt_at::kRecordCount, static_cast<int32_t>(g_samples));

  g_path = (g_dir / "hour.ibt").string();
  std::ofstream out(g_path, std::ios::binary);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  std::vector<char> copy(fixture.begin() + static_cast<ptrdiff_t>(data_offset),
                         fixture.begin() + static_cast<ptrdiff_t>(data_offset + records * buf_len));
  for (uint64_t c = 0; c < copies; ++c) {
    std::vector<char> shifted = copy;
    for (size_t r = 0; r < records; ++r) {
      const size_t at = r * buf_len;
      store<double>(shifted, at + time->offset, load<double>(copy, at + time->offset) + static_cast<double>(c) * span);
      store<int32_t>(shifted, at + tick->offset,
                     load<int32_t>(copy, at + tick->offset) + static_cast<int32_t>(c * records));
      store<int32_t>(shifted, at + lap->offset,
                     load<int32_t>(copy, at + lap->offset) + static_cast<int32_t>(c) * laps_per_copy);
    }
    out.write(shifted.data(), static_cast<std::streamsize>(shifted.size()));
  }
  out.close();
  g_size = fs::file_size(g_path);
  return static_cast<bool>(out);
}

using bench_common::peak_resident_kib;
using bench_common::reset_peak_resident;

// The file read start to end in 128 KiB pieces, as cat does.
double read_whole_file_seconds() {
  const auto start = std::chrono::steady_clock::now();
  std::ifstream in(g_path, std::ios::binary);
  std::vector<char> buffer(128 << 10);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    benchmark::DoNotOptimize(buffer.data());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void AnalyzeOneHour(benchmark::State& state) {
  const std::string report = (g_dir / "hour.html").string();
  const double cat_seconds = read_whole_file_seconds();  // also warms the page cache
  reset_peak_resident();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(report);
    state.ResumeTiming();
    auto result = revaz::app::run_analyze(g_path, report, revaz::app::Lang::En);
    if (!result) return state.SkipWithError(result.error().message().c_str());
  }
  state.counters["samples"] = static_cast<double>(g_samples);
  state.counters["file_MB"] = static_cast<double>(g_size) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(peak_resident_kib()) / 1024.0;
  state.counters["cat_s"] = cat_seconds;
  state.counters["report_KB"] = static_cast<double>(fs::file_size(report)) / 1e3;
}
BENCHMARK(AnalyzeOneHour)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const revaz::test::TempDir dir;
  g_dir = dir.path();
  if (!build_hour_file()) {
    std::fprintf(stderr, "cannot build the hour-long file\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
