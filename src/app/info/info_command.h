// The info command: a nine-line summary of a recording (file, origin, track, duration, frames,
// layouts, session-info revisions, size, megabytes per hour).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_error.h"

namespace revaz::app {

// What the summary shows, gathered by reading the whole recording.
struct RecordingSummary {
  std::string path;                  // as typed, invalid UTF-8 replaced
  std::string source;                // Meta source, as stored
  std::string sim;                   // Meta sim, as stored
  std::optional<std::string> track;  // TrackDisplayName of the first session text that parses
  double duration = 0;               // seconds between the first and the last tick
  uint64_t frames = 0;
  uint32_t sample_hz = 0;
  uint32_t layouts = 0;
  uint32_t revisions = 0;
  uint64_t size = 0;                 // bytes
};

// Reads the recording and prints its summary on standard output; on failure prints nothing.
AppResult run_info(const std::string& file);

// The summary's lines; the last one (megabytes per hour) only when the duration is positive.
// Texts taken from the recording are shown without control characters.
std::string format_summary(const RecordingSummary& summary);

// Seconds between two ticks: the 32-bit wrapping difference, taken as signed, divided by the
// tick rate when it is at least 1 (a rate of 0 or below counts ticks as seconds).
double tick_span_seconds(uint32_t first_tick, uint32_t last_tick, int32_t tick_rate);

// The text without U+0000 to U+001F and U+007F to U+009F; everything else kept in order.
std::string strip_control_chars(std::string_view text);

}  // namespace revaz::app
