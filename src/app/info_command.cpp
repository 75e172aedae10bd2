/*
 * Turns a RecordingSummary into the info command's console lines, with two helpers: one drops C0
 * and C1 control characters from texts taken from the recording, the other turns a span of ticks
 * into seconds. run_info opens the file first, and a failure to open it is reported with the path
 * in its context.
 */
#include "app/info_command.h"

#include <fmt/format.h>

#include "app/console_text.h"
#include "platform/file.h"
#include "platform/utf8.h"

namespace revaz::app {

std::string strip_control_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Works byte by byte. Multi-byte sequences other than C2 80 to C2 9F are copied unchanged, one
  // byte at a time. For example, "a\tb" gives "ab", C2 85 is dropped, and C2 A9 is kept.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) continue;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8; C2 is never a continuation byte.
    if (byte == 0xC2 && i + 1 < text.size()) {
      // A C2 at the very end of the text has no following byte to test, so it is kept as it is.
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
  // The unsigned subtraction wraps, so a tick counter that rolls over still gives the short span.
  // For example, first 0xFFFFFFF0 and last 0x10 give 32 ticks. A last tick before the first gives
  // a negative span, e.g. 100 then 40 gives -60.
  const auto ticks = static_cast<int32_t>(last_tick - first_tick);
  // A rate below 1 would divide by zero or flip the sign, so it is replaced by 1.0 and each tick
  // counts as one second.
  const double rate = tick_rate >= 1 ? static_cast<double>(tick_rate) : 1.0;
  return static_cast<double>(ticks) / rate;
}

std::string format_summary(const RecordingSummary& s) {
  const double size_mb = megabytes(s.size);
  std::string out;
  out += fmt::format("Archivo:        {}\n", s.path);
  out += fmt::format("Origen:         {} ({})\n", strip_control_chars(s.source), strip_control_chars(s.sim));
  out += fmt::format("Pista:          {}\n", s.track ? strip_control_chars(*s.track) : std::string("?"));
  out += fmt::format("Duración:       {}\n", hours_minutes_seconds(whole_seconds(s.duration)));
  out += fmt::format("Frames:         {} a {} Hz\n", s.frames, s.sample_hz);
  out += fmt::format("Layouts:        {}\n", s.layouts);
  // The label has no trailing space, so the count is right-aligned in four columns to line up with
  // the other values. For example, 3 prints as "   3".
  out += fmt::format("Revisiones YAML:{:>4}\n", s.revisions);
  out += fmt::format("Tamaño:         {} MB\n", fixed(size_mb, 1));
  // Skipped for a zero or negative duration, which would divide by zero. Example: 36 MB over 1800
  // s gives 36 / 1800 * 3600 = 72, printed "72".
  if (s.duration > 0) out += fmt::format("MB por hora:    {}\n", fixed(size_mb / s.duration * 3600.0, 0));
  return out;
}

AppResult run_info(const std::string& file) {
  auto opened = platform::File::open_read(file);
  // The path is shown through lossy UTF-8 so that an argument with invalid bytes still prints.
  if (!opened) {
    return platform::unexpected(
        AppError::from(opened.error()).context(fmt::format("no pude abrir {}", platform::utf8_lossy(file))));
  }
  return platform::unexpected(AppError("el comando info todavía no está disponible"));
}

}  // namespace revaz::app
