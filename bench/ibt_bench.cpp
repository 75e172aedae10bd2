// Reading a large finished .ibt file: open (which indexes every record's tick) and hand out
// every frame, reading Speed, LapDist and Lap from each, as the analysis does. The file, over
// 500 MB, is built from the Tsukuba fixture's records repeated, in a temporary folder that is
// removed at the end. Reports the throughput over the file's size and the peak resident memory
// of the reading (Linux: VmHWM, reset before the benchmark runs).
#include <benchmark/benchmark.h>

#include "common/large_ibt.h"

#include <cstdint>

#include "platform/file.h"
#include "recording/ibt/ibt_reader.h"

namespace {

using revaz::recording::IbtReader;
using revaz::recording::StreamEvent;

constexpr uint64_t kTargetSize = 500ull << 20;

using bench_common::peak_resident_kib;

void OpenAndReadEveryFrame(benchmark::State& state) {
  const bench_common::LargeIbt& large = bench_common::large_ibt();
  uint64_t frames = 0;
  for (auto _ : state) {
    auto file = revaz::platform::File::open_read(large.path);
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
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * large.size));
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["file_MB"] = static_cast<double>(large.size) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(peak_resident_kib()) / 1024.0;
}
BENCHMARK(OpenAndReadEveryFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return bench_common::run_over_repeated_tsukuba(argc, argv, "ibt_bench", "large.ibt", kTargetSize);
}
