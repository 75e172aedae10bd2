// The file of one recording: its name from the local time, the track and the source, and its
// creation as a new file that never replaces or writes into an existing one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "app/app_error.h"
#include "platform/expected.h"
#include "recording/tlrc/buffered_file_writer.h"

namespace revaz::app {

inline constexpr size_t kRecordingBufferSize = 1048576;

// The local date and time as "%Y-%m-%d_%H-%M-%S".
std::string file_time_stamp(std::time_t unix_time);

// "{stamp}_{name_part}_{source}.tlrc".
std::string recording_file_name(std::string_view stamp, std::string_view name_part, std::string_view source);

// The name with "_{n}" before its extension: "a_live.tlrc" and 2 give "a_live_2.tlrc".
std::string numbered_file_name(std::string_view file_name, uint32_t n);

struct NewRecordingFile {
  std::string path;                      // the folder joined with the name actually used
  recording::BufferedFileWriter output;  // over the new file, with a 1 MiB buffer
};

// Creates the file new in the folder. When the name is taken (two recordings started within
// one second), the next free one of name_2, name_3 and so on. A failure is "no pude crear {}"
// with the path, caused by the system's error.
platform::Expected<NewRecordingFile, AppError> create_recording_file(const std::string& folder,
                                                                     const std::string& file_name);

}  // namespace revaz::app
