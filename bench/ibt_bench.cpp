// Reading a large finished .ibt file: open (which indexes every record's tick) and hand out
// every frame, reading Speed, LapDist and Lap from each, as the analysis does. The file, over
// 500 MB, is built from the Tsukuba fixture's records repeated, in a temporary folder that is
// removed at the end. Reports the throughput over the file's size and the peak resident memory
// of the reading (Linux: VmHWM, reset before the benchmark runs).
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

#include "platform/file.h"
#include "recording/ibt/ibt_reader.h"

namespace {

namespace fs = std::filesystem;
using revaz::recording::IbtReader;
using revaz::recording::StreamEvent;

constexpr uint64_t kTargetSize = 500ull << 20;

fs::path g_dir;
std::string g_path;
uint64_t g_size = 0;

bool build_large_file() {
  g_dir = bench_common::new_temp_folder("revaz-ibt-bench");
  g_path = (g_dir / "large.ibt").string();
  g_size = bench_common::write_repeated_tsukuba(g_path, kTargetSize);
  return g_size != 0;
}

using bench_common::peak_resident_kib;
using bench_common::reset_peak_resident;

void OpenAndReadEveryFrame(benchmark::State& state) {
  uint64_t frames = 0;
  for (auto _ : state) {
    auto file = revaz::platform::File::open_read(g_path);
    if (!file) return state.SkipWithError("cannot open the large file");
    auto reader = IbtReader::open(std::move(*file));
    if (!reader) return state.SkipWithError(reader.error().message().c_str());
    const auto& layout = *reader->layout();
    const auto speed = layout.var_ref("Speed");
    const auto lap_dist = layout.var_ref("LapDist");
    const auto lap = layout.var_ref("Lap");
    double sum = 0;
    frames = 0;
    for (;;) {
      auto event = reader->next_event();
      if (!event) return state.SkipWithError(event.error().message().c_str());
      if (!*event) break;
      if (const auto* frame = (*event)->get_if<StreamEvent::Frame>()) {
        sum += speed.read_f32(frame->sample).value_or(0) + lap_dist.read_f32(frame->sample).value_or(0) +
               lap.read_i32(frame->sample).value_or(0);
        ++frames;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["file_MB"] = static_cast<double>(g_size) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(peak_resident_kib()) / 1024.0;
}
BENCHMARK(OpenAndReadEveryFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!build_large_file()) {
    std::fprintf(stderr, "ibt_bench: cannot build the large file\n");
    return 1;
  }
  reset_peak_resident();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(g_dir, ignored);
  return 0;
}
