// The local date and time of a moment, in the system's time zone.
#pragma once

#include <ctime>
#include <optional>

namespace revaz::platform {

// The broken-down local time of a Unix time; nothing when the system cannot convert it.
std::optional<std::tm> local_time(std::time_t time);

}  // namespace revaz::platform
