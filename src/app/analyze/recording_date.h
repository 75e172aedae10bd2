// The recording date of an .ibt file: its sub-header's session start (Unix seconds) as
// "%Y-%m-%d %H:%M UTC", seconds dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace revaz::app {

// Later instants are not dates the report shows.
inline constexpr int64_t kLatestRecordingDate = 185480451503999;

// None for a start before 1 s or after kLatestRecordingDate.
std::optional<std::string> format_recording_date(int64_t unix_seconds);

}  // namespace revaz::app
