// Recording throughput on real telemetry: the samples of spielberg-short.ibt, repeated, written
// through TlrcWriter (MB/s of raw samples, and the compression ratio as raw bytes per file byte)
// and replayed through TlrcReader (MB/s of samples handed out).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file.h"
#include "recording/tlrc/buffered_file_reader.h"
#include "recording/tlrc/buffered_file_writer.h"
#include "recording/tlrc/tlrc_reader.h"
#include "recording/tlrc/tlrc_writer.h"
#include "sdk/disk_sub_header.h"
#include "sdk/sdk_header.h"
#include "sdk/session/session_text.h"
#include "sdk/var_header.h"

namespace {

using namespace revaz;
using namespace revaz::recording;

constexpr int kRepeats = 10;  // 3,900 samples of 1,072 bytes: 65 s of telemetry at 60 Hz

// The decoded file: layout, session text and one copy of each sample. raw_bytes counts every
// repeat, so it is the volume both benchmarks report as processed.
struct Telemetry {
  sdk::SharedLayout layout;
  std::string session_text;
  std::vector<ByteBlock> samples;
  uint64_t raw_bytes = 0;
};

// The lambda runs once, on first call, inside a function-local static, so both benchmarks share
// one parse and the file reading is never timed. A file that does not decode throws out of that
// first call.
const Telemetry& telemetry() {
  static const Telemetry t = [] {
    std::ifstream in(std::string(REVAZ_TEST_DATA_DIR) + "/spielberg-short.ibt", std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    const std::span<const uint8_t> bytes(file);
    auto header = sdk::SdkHeader::parse(bytes);
    auto sub = sdk::DiskSubHeader::parse(bytes.subspan(sdk::SdkHeader::kSize));
    if (!header || !sub) throw std::runtime_error("spielberg-short.ibt does not decode");
    auto vars = sdk::parse_var_headers(bytes.subspan(static_cast<size_t>(header->varHeaderOffset)),
                                       static_cast<uint64_t>(header->numVars));
    if (!vars) throw std::runtime_error("spielberg-short.ibt: bad variable table");
    Telemetry out;
    const auto len = static_cast<size_t>(header->bufLen);
    out.layout = sdk::Layout::make(std::move(*vars), header->tickRate, len);
    out.session_text = sdk::decode_session_text(
        bytes.subspan(static_cast<size_t>(header->sessionInfoOffset), static_cast<size_t>(header->sessionInfoLen)));
    // Samples are consecutive blocks of bufLen bytes from the first variable buffer's offset, one
    // per session record; sample i starts at first + i * len, so sample 2 of 1,072-byte samples
    // starts 2,144 bytes in.
    const auto first = static_cast<size_t>(header->varBuf[0].bufOffset);
    for (size_t i = 0; i < static_cast<size_t>(sub->sessionRecordCount()); ++i) {
      out.samples.push_back(ByteBlock::copy_of(bytes.subspan(first + i * len, len)));
    }
    // With the 390 records implied by the count on kRepeats, this is 10 × 390 × 1,072 = 4,180,800
    // bytes.
    out.raw_bytes = kRepeats * out.samples.size() * len;
    return out;
  }();
  return t;
}

// One path per name in the system's temporary folder, so the write and replay benchmarks never
// touch each other's file.
std::string scratch_file(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("revaz-bench-") + name + ".tlrc")).string();
}

// Sizes of one finished recording; file_bytes also holds the layout, the session text and whatever
// finish adds.
struct Written {
  uint64_t file_bytes = 0;
  uint64_t chunk_bytes = 0;  // the Chunk records alone: what the samples cost
};

// Writes the repeated samples as the record command would: 1 MiB buffer, 60 samples per chunk.
Written write_recording(const std::string& path) {
  const Telemetry& t = telemetry();
  // Each call starts from no file, since an earlier iteration or run leaves one at the same path
  // for create_new.
  std::filesystem::remove(path);
  auto file = platform::File::create_new(path);
  if (!file) throw std::runtime_error("cannot create " + path);
  auto writer = TlrcWriter::make(BufferedFileWriter(std::move(*file), 1 << 20),
                                 Meta{"re-vaz 0.20.0", 1700000000, "iracing", "live", 60, 60}, 60);
  if (!writer) throw std::runtime_error(writer.error().message());
  // Any failed write becomes an exception, which ends the benchmark rather than timing a broken
  // recording.
  auto check = [](RecordResult<void> r) {
    if (!r) throw std::runtime_error(r.error().message());
  };
  check(writer->write_event(StreamEvent::layout(t.layout)));
  check(writer->write_event(StreamEvent::session_info(1, std::make_shared<const std::string>(t.session_text))));
  // Taken after the layout and session text, so the difference below covers only the frame chunks
  // and the last, partial one.
  const uint64_t chunks_start = writer->bytes_written();
  // The tick runs on across repeats, so the frames carry ticks 0 to 3,899 rather than restarting
  // each repeat.
  uint32_t tick = 0;
  for (int r = 0; r < kRepeats; ++r) {
    for (const auto& s : t.samples) check(writer->write_event(StreamEvent::frame(s, tick++)));
  }
  check(writer->write_event(StreamEvent::disconnected()));  // writes the last, partial chunk
  const uint64_t chunks_end = writer->bytes_written();
  // finish consumes the writer; the file's size is read only after it has succeeded.
  auto out = std::move(*writer).finish();
  if (!out) throw std::runtime_error(out.error().message());
  return {std::filesystem::file_size(path), chunks_end - chunks_start};
}

// Every iteration rewrites the whole recording; w keeps the sizes of the last one for the ratios.
void BM_TlrcWrite(benchmark::State& state) {
  const std::string path = scratch_file("write");
  Written w;
  for (auto _ : state) w = write_recording(path);
  std::filesystem::remove(path);
  const auto raw = static_cast<double>(telemetry().raw_bytes);
  // Raw sample bytes, not file bytes, so write and replay throughputs compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * telemetry().raw_bytes));
  // Samples against their chunks; and against the whole file, whose fixed part (the 40 KB layout
  // and 14 KB session text) weighs more the shorter the recording.
  state.counters["ratio"] = raw / static_cast<double>(w.chunk_bytes);
  // Always below ratio, since file_bytes counts the chunks plus the fixed part.
  state.counters["file_ratio"] = raw / static_cast<double>(w.file_bytes);
}
BENCHMARK(BM_TlrcWrite)->Unit(benchmark::kMillisecond);

// The recording is written once, outside the timed loop; each iteration reopens it and replays
// every event through an 8 KiB read buffer.
void BM_TlrcReplay(benchmark::State& state) {
  const std::string path = scratch_file("replay");
  write_recording(path);
  uint64_t frames = 0;
  for (auto _ : state) {
    auto file = platform::File::open_read(path);
    auto reader = TlrcReader::open(BufferedFileReader(std::move(*file), 8 << 10));
    if (!reader) throw std::runtime_error(reader.error().message());
    frames = 0;
    for (;;) {
      auto next = reader->next_event();
      if (!next) throw std::runtime_error(next.error().message());
      // An empty value marks the end of the recording; an error throws instead.
      if (!next->has_value()) break;
      // Only frames are counted; every other event is read and passed over.
      if (const auto* f = (*next)->get_if<StreamEvent::Frame>()) {
        // Keeps the sample's data in use so the replay cannot be optimized away.
        benchmark::DoNotOptimize(f->sample.data());
        ++frames;
      }
    }
  }
  std::filesystem::remove(path);
  // frames holds the last iteration's count, which must equal every sample times kRepeats.
  if (frames != kRepeats * telemetry().samples.size()) state.SkipWithError("wrong number of frames replayed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * telemetry().raw_bytes));
}
BENCHMARK(BM_TlrcReplay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
