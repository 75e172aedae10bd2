/*
 * Prints a summary of a recording file: path, source, track, duration, frame count and rate,
 * layout and session-info counts, size, and megabytes per hour. `run_info` opens the file, reads
 * the metadata and chunk index for the duration, then reads the whole event stream to count
 * frames, layouts and session-info revisions into a `RecordingSummary`. `format_summary` renders
 * that summary. Texts that come from the file go through `strip_control_chars` before they are
 * printed.
 */
#include "app/info/info_command.h"

#include <fmt/format.h>

#include "app/console_text.h"
#include "platform/file.h"
#include "platform/utf8.h"
#include "recording/tlrc/buffered_file_reader.h"
#include "recording/stream_event.h"
#include "recording/tlrc/tlrc_reader.h"
#include "sdk/session/session_info.h"

namespace revaz::app {

namespace {
// 8 KiB read buffer for the buffered reader.
constexpr size_t kReadBuffer = 8 << 10;
}  // namespace

// Drops the C0 and C1 control characters and DEL; every other byte is kept, so other multi-byte
// UTF-8 sequences pass unchanged. Example: "a\tb" becomes "ab".
std::string strip_control_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) continue;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8; C2 is never a continuation byte.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

double tick_span_seconds(uint32_t first_tick, uint32_t last_tick, int32_t tick_rate) {
  // The unsigned subtraction is cast to int32 so a wrapped tick counter still gives a short span:
  // first 0xFFFFFFF0 and last 0x10 give 32 ticks, about 0.53 s at 60. A rate below 1 is treated as
  // 1, so there is never a division by zero.
  const auto ticks = static_cast<int32_t>(last_tick - first_tick);
  const double rate = tick_rate >= 1 ? static_cast<double>(tick_rate) : 1.0;
  return static_cast<double>(ticks) / rate;
}

std::string format_summary(const RecordingSummary& s) {
  const double size_mb = megabytes(s.size);
  std::string out;
  out += fmt::format("Archivo:        {}\n", s.path);
  out += fmt::format("Origen:         {} ({})\n", strip_control_chars(s.source), strip_control_chars(s.sim));
  out += fmt::format("Pista:          {}\n", s.track ? strip_control_chars(*s.track) : std::string("?"));
  out += fmt::format("Duración:       {}\n", hours_minutes_seconds(whole_count(s.duration)));
  out += fmt::format("Frames:         {} a {} Hz\n", s.frames, s.sample_hz);
  out += fmt::format("Layouts:        {}\n", s.layouts);
  out += fmt::format("Revisiones YAML:{:>4}\n", s.revisions);
  out += fmt::format("Tamaño:         {} MB\n", fixed(size_mb, 1));
  // Shown only for a positive duration; for example, 120 MB over 1800 s gives 240.
  if (s.duration > 0) out += fmt::format("MB por hora:    {}\n", fixed(size_mb / s.duration * 3600.0, 0));
  return out;
}

AppResult run_info(const std::string& file) {
  // Shares read, write and delete access: the recorder may still be writing the file.
  auto opened = platform::File::open_read(file);
  if (!opened) {
    return platform::unexpected(
        AppError::from(opened.error()).context(fmt::format("no pude abrir {}", platform::utf8_lossy(file))));
  }
  // The size is read before the file is handed to the reader.
  auto size = opened->size();
  if (!size) return platform::unexpected(AppError::from(size.error()));

  auto reader = recording::TlrcReader::open(recording::BufferedFileReader(std::move(*opened), kReadBuffer));
  if (!reader) return platform::unexpected(AppError::from(reader.error()));

  RecordingSummary summary;
  summary.path = platform::utf8_lossy(file);
  summary.source = reader->meta().source;
  summary.sim = reader->meta().sim;
  summary.sample_hz = reader->meta().sampleHz;
  summary.size = *size;
  const auto& chunks = reader->chunk_index();
  // Duration runs from the first chunk's first tick to the last chunk's last tick; an empty index
  // leaves the default.
  if (!chunks.empty()) {
    summary.duration = tick_span_seconds(chunks.front().first_tick, chunks.back().last_tick, reader->meta().tickRate);
  }

  for (;;) {
    auto next = reader->next_event();
    if (!next) return platform::unexpected(AppError::from(next.error()));
    // An empty event marks the end of the stream.
    if (!next->has_value()) break;
    const recording::StreamEvent& event = **next;
    switch (event.kind()) {
      case recording::StreamEvent::Kind::Layout: ++summary.layouts; break;
      case recording::StreamEvent::Kind::SessionInfo: {
        ++summary.revisions;
        // Only the first text that parses names the track; parsing is the costly part.
        if (!summary.track) {
          auto info = sdk::parse_session_info(*event.get_if<recording::StreamEvent::SessionInfo>()->text);
          // If parsing fails, the track stays unset, so the next revision is tried.
          if (info) summary.track = std::move(info->WeekendInfo.TrackDisplayName);
        }
        break;
      }
      case recording::StreamEvent::Kind::Frame: ++summary.frames; break;
      // Disconnection events are not counted.
      case recording::StreamEvent::Kind::Disconnected: break;
    }
  }

  print_out(format_summary(summary));
  return {};
}

}  // namespace revaz::app
