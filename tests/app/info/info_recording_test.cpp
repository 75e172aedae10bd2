// The info command on recordings made by the recording writer, through the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/console_text.h"
#include "recording/byte_block.h"
#include "recording/stream_event.h"
#include "support/run_captured.h"
#include "support/stream_events.h"
#include "support/synthetic_telemetry.h"
#include "support/tool_path.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/tlrc_files.h"

namespace revaz::test {
namespace {

using recording::ByteBlock;
using recording::Meta;
using recording::StreamEvent;

// Default byte length of each sample, shared by the layout event and the frames so the two match.
constexpr uint64_t kSampleLen = 8;

StreamEvent layout_event(uint64_t sample_len = kSampleLen) { return empty_layout_event(sample_len); }

// Every byte of the sample takes the tick's low byte, so frames differ from one another.
StreamEvent frame_event(uint32_t tick, uint64_t sample_len = kSampleLen) {
  std::vector<uint8_t> bytes(sample_len, static_cast<uint8_t>(tick));
  return StreamEvent::frame(ByteBlock::adopt(std::move(bytes)), tick);
}

// A minimal session YAML document. The display name is inserted verbatim, so a caller can pass a
// quoted YAML scalar with escapes.
std::string session_text(const std::string& display_name) {
  return "---\nWeekendInfo:\n TrackName: spa\n TrackDisplayName: " + display_name + "\n SimMode: full\n...\n";
}

// The last two parameters are the tick rate, which divides the tick span, and the sample rate,
// which is printed on the "Frames" line.
Meta meta(int32_t tick_rate, uint32_t sample_hz, std::string source = "live", std::string sim = "iracing") {
  return Meta{"re-vaz 0.20.0", 1700000000, std::move(sim), std::move(source), tick_rate, sample_hz};
}

// Runs the built program as a child process and captures its stdout, stderr and exit status.
CapturedRun info(const std::string& path) { return run_captured(tool_path("re-vaz"), {"info", path}); }

// Builds the expected size line with the same helpers the program uses, so it matches whatever
// size the writer produced.
std::string size_line(size_t bytes) { return "Tamaño:         " + app::fixed(app::megabytes(bytes), 1) + " MB\n"; }

// A recording with a layout and one session text but no frames: zero frames, zero duration and no
// rate line. The one session event counts as one YAML revision.
TEST(InfoRecording, WithoutChunks) {
  TempDir dir;
  const std::vector<StreamEvent> events = {layout_event(), session_event(session_text("Circuit de Spa-Francorchamps"))};
  const auto bytes = write_recording(dir, "empty.tlrc", events, 60, true, meta(0, 30));
  const CapturedRun run = info(dir.file("empty.tlrc"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "Archivo:        " + dir.file("empty.tlrc") +
                         "\n"
                         "Origen:         live (iracing)\n"
                         "Pista:          Circuit de Spa-Francorchamps\n"
                         "Duración:       0h 00m 00s\n"
                         "Frames:         0 a 30 Hz\n"
                         "Layouts:        1\n"
                         "Revisiones YAML:   1\n" +
                         size_line(bytes.size()));
}

// The first session text does not parse, so the track comes from the second. The quoted YAML
// escapes turn into control characters, which are stripped and join the words. The later "Another
// Track" is not used, because the first text that parses wins.
TEST(InfoRecording, TruncatedDurationTrackFromTheFirstTextThatParsesAndNoControlCharacters) {
  TempDir dir;
  std::vector<StreamEvent> events = {
      layout_event(),
      session_event("WeekendInfo: [never closed", 1),
      session_event(session_text("\"Circuit\\tde Spa\\x85-Francorchamps\\nRéplica\""), 2),
  };
  // Ticks 0 to 599 at ten ticks a second: 59.9 s, shown as 59 s.
  for (uint32_t tick = 0; tick < 300; ++tick) events.push_back(frame_event(tick));
  // A second layout with 16-byte samples, so "Layouts" reads 2. The frames after it use the new
  // length.
  events.push_back(layout_event(16));
  events.push_back(session_event(session_text("Another Track"), 3));
  for (uint32_t tick = 300; tick < 600; ++tick) events.push_back(frame_event(tick, 16));
  // Control characters in the source and sim strings are stripped, so the "Origen" line still
  // reads "live (iracing)".
  const auto bytes = write_recording(dir, "spa.tlrc", events, 60, true, meta(10, 10, "li\x07ve\xC2\x9F", "\tiracing\r\n"));

  const CapturedRun run = info(dir.file("spa.tlrc"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The expected rate uses the same span, 599 ticks / 10 = 59.9 s, and the same megabyte
  // conversion as the program.
  const double mb = app::megabytes(bytes.size());
  EXPECT_EQ(run.out, "Archivo:        " + dir.file("spa.tlrc") +
                         "\n"
                         "Origen:         live (iracing)\n"
                         "Pista:          Circuitde Spa-FrancorchampsRéplica\n"
                         "Duración:       0h 00m 59s\n"
                         "Frames:         600 a 10 Hz\n"
                         "Layouts:        2\n"
                         "Revisiones YAML:   3\n" +
                         size_line(bytes.size()) + "MB por hora:    " + app::fixed(mb / 59.9 * 3600, 0) + "\n");
}

// Frames at ticks 100 and 1900 with a tick rate of 0 give 1800 s. The file is padded to exactly
// 1.5 × 2^20 bytes.
TEST(InfoRecording, TickRateZeroCountsTicksAsSecondsAndSizeInBinaryMegabytes) {
  TempDir dir;
  constexpr size_t kTarget = 1572864;  // one and a half times 2^20 bytes
  // The session text is stored as it is, so padding it sets the file's size to the byte.
  auto write = [&](size_t padding) {
    const std::vector<StreamEvent> events = {
        layout_event(), session_event(session_text("Tsukuba") + "#" + std::string(padding, 'x') + "\n"),
        frame_event(100), frame_event(1900)};
    // Deletes the previous attempt, so the second write starts with no file at that path.
    std::filesystem::remove(dir.file("big.tlrc"));
    return write_recording(dir, "big.tlrc", events, 60, true, meta(0, 60)).size();
  };
  // The first write, with no padding, measures the base size. The second adds exactly the missing
  // bytes, and the assertion confirms that the size grew byte for byte.
  const size_t first = write(0);
  ASSERT_LT(first, kTarget);
  ASSERT_EQ(write(kTarget - first), kTarget);

  const CapturedRun run = info(dir.file("big.tlrc"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // 1800 s between the ticks: half an hour, 1.5 MB, 3 MB an hour.
  EXPECT_EQ(run.out, "Archivo:        " + dir.file("big.tlrc") +
                         "\n"
                         "Origen:         live (iracing)\n"
                         "Pista:          Tsukuba\n"
                         "Duración:       0h 30m 00s\n"
                         "Frames:         2 a 60 Hz\n"
                         "Layouts:        1\n"
                         "Revisiones YAML:   1\n"
                         "Tamaño:         1.5 MB\n"
                         "MB por hora:    3\n");
}

// A bracket that is never closed and an empty text both fail to parse, so the track stays "?".
// Both are still counted as revisions.
TEST(InfoRecording, UnparsableSessionTextsLeaveTheTrackUnknown) {
  TempDir dir;
  const std::vector<StreamEvent> events = {layout_event(), session_event("WeekendInfo: [", 1),
                                           session_event("", 2), frame_event(5)};
  write_recording(dir, "unknown.tlrc", events, 60, true, meta(60, 60, "replay"));
  const CapturedRun run = info(dir.file("unknown.tlrc"));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Origen:         replay (iracing)\nPista:          ?\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Revisiones YAML:   2\n"), std::string::npos) << run.out;
}

TEST(InfoRecording, ReadErrorsPrintNothingButTheErrorChain) {
  TempDir dir;
  std::vector<StreamEvent> events = {layout_event(), session_event(session_text("Spa"))};
  for (uint32_t tick = 0; tick < 180; ++tick) events.push_back(frame_event(tick));
  auto bytes = write_recording(dir, "good.tlrc", events, 60, true, meta(60, 60));

  // Damage the payload of the second of three chunks: the file still opens from its index, and
  // the replay stops there.
  auto reader = open_bytes(dir, bytes);
  ASSERT_TRUE(reader);
  std::vector<uint64_t> chunk_offsets;
  // Collects the file offset of each chunk record from the reader's index, so the test can aim at
  // the second chunk.
  for (const auto& record : reader->records()) {
    if (record.kind == static_cast<uint8_t>(recording::TlrcRecordKind::Chunk)) chunk_offsets.push_back(record.offset);
  }
  ASSERT_EQ(chunk_offsets.size(), 3u);
  // Flips a byte past the start of the second chunk. The reported error names that chunk's offset.
  bytes[chunk_offsets[1] + 12 + 4] ^= 0xFF;
  write_file(dir.file("damaged.tlrc"), bytes);

  // A file whose leading magic is not the recording format's, so opening fails before any replay.
  const std::vector<uint8_t> not_a_recording = {'R', 'I', 'F', 'F', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  write_file(dir.file("wave.tlrc"), not_a_recording);

  struct Case {
    std::string file;
    std::string err;
  };
  const Case cases[] = {
      {"damaged.tlrc", "Error: checksum mismatch in tlrc file at byte " + std::to_string(chunk_offsets[1]) + "\n"},
      {"wave.tlrc", "Error: invalid tlrc file: bad magic\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const CapturedRun run = info(dir.file(c.file));
    // Read errors give status 1 with empty stdout, so no partial summary is printed.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace revaz::test
