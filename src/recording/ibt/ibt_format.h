// Format failures of the simulator's .ibt telemetry files, for the finished-file reader and the
// follower of a growing file.
#pragma once

#include <string>

#include "recording/record_error.h"

namespace revaz::recording {

inline RecordError ibt_format_error(std::string reason) {
  return RecordError::invalid_format(kIbtFormat, std::move(reason));
}

}  // namespace revaz::recording
