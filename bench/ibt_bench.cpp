// Reading a large finished .ibt file: open (which indexes every record's tick) and hand out
// every frame, reading Speed, LapDist and Lap from each, as the analysis does. The file, over
// 500 MB, is built from the Tsukuba fixture's records repeated, in a temporary folder that is
// removed at the end. Reports the throughput over the file's size and the peak resident memory
// of the reading (Linux: VmHWM, reset before the benchmark runs).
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
  g_dir = fs::temp_directory_path() / ("revaz-ibt-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(g_dir);
  g_path = (g_dir / "large.ibt").string();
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
