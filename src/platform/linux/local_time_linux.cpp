/*
 * Converts a Unix time to broken-down local time with the reentrant localtime_r.
 */
#include "platform/local_time.h"

namespace revaz::platform {

std::optional<std::tm> local_time(std::time_t time) {
  std::tm out{};
  if (localtime_r(&time, &out) == nullptr) return std::nullopt;
  return out;
}

}  // namespace revaz::platform
