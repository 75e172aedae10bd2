#include "app/record/recording_file.h"

#include <fmt/format.h>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/local_time.h"
#include "platform/utf8.h"

namespace revaz::app {

namespace {

// Far more recordings than can start within one second; beyond it something else is wrong, and
// the last clash is reported.
constexpr uint32_t kMaxNumber = 1000;

}  // namespace

std::string file_time_stamp(std::time_t unix_time) {
  // A time the system cannot convert keeps the zero date rather than stopping the recording;
  // the file name then still differs by its number.
  std::tm local = platform::local_time(unix_time).value_or(std::tm{});
  char text[64];
  const size_t len = std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return std::string(text, len);
}

std::string recording_file_name(std::string_view stamp, std::string_view name_part, std::string_view source) {
  return fmt::format("{}_{}_{}.tlrc", stamp, name_part, source);
}

std::string numbered_file_name(std::string_view file_name, uint32_t n) {
  const size_t dot = file_name.rfind('.');
  const size_t cut = dot == std::string_view::npos ? file_name.size() : dot;
  return fmt::format("{}_{}{}", file_name.substr(0, cut), n, file_name.substr(cut));
}

platform::Expected<NewRecordingFile, AppError> create_recording_file(const std::string& folder,
                                                                     const std::string& file_name) {
  std::string path = platform::path_in_folder(folder, file_name);
  for (uint32_t n = 2;; ++n) {
    auto file = platform::File::create_new(path);
    if (file) return NewRecordingFile{path, recording::BufferedFileWriter(std::move(*file), kRecordingBufferSize)};
    if (!file.error().already_exists() || n > kMaxNumber) {
      return platform::unexpected(
          AppError::from(file.error()).context(fmt::format("no pude crear {}", platform::utf8_lossy(path))));
    }
    path = platform::path_in_folder(folder, numbered_file_name(file_name, n));
  }
}

}  // namespace revaz::app
