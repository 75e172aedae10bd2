// What the ibt-lag command shows of a telemetry file: each tyre's surface temperatures and
// pressure in one sample, and the five-line summary of a file once the simulator released it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ibt_lag/locked_files.h"
#include "app/wheel_codes.h"
#include "recording/record_error.h"
#include "sdk/layout.h"
#include "sdk/var_ref.h"

namespace revaz::app {

// One wheel's channels: {}tempL, {}tempM, {}tempR, {}pressure.
struct WheelChannels {
  std::array<sdk::VarRef, 4> refs;
};

std::vector<WheelChannels> wheel_channels(std::span<const std::string_view> prefixes, const sdk::Layout& layout);

// "{w} {L}/{M}/{R}°C {p}kPa" per wheel when its four channels read, else "{w} -".
std::vector<std::string> format_wheel_statuses(std::span<const std::string_view> prefixes,
                                               std::span<const WheelChannels> rows, std::span<const uint8_t> sample);

// The file's record count, the lap with most records (the higher on a tie) and its records on
// track, then per wheel the average surface temperatures over those records and the pressure of
// the last. Reads the file twice instead of holding its records, so any size fits in memory.
// The error is the file's or the reader's.
platform::Expected<std::vector<std::string>, std::vector<ErrorLink>> summarize_released_ibt(const std::string& path,
                                                                                            const FileOpener& open);

}  // namespace revaz::app
