// Untrusted .ibt files: the finished-file reader (open and every event) and the follower of a
// growing file (open and every queued record) must refuse or read any input without crashing,
// hanging or allocating beyond what the file's size justifies. The input is written to a
// temporary file because both readers read real files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/file.h"
#include "recording/ibt_reader.h"
#include "recording/ibt_tail.h"

namespace {

const std::string& input_path() {
  static const std::string path = [] {
    std::random_device random;
    const auto name = "revaz-fuzz-ibt-" + std::to_string(random()) + ".ibt";
    return (std::filesystem::temp_directory_path() / name).string();
  }();
  static const bool cleanup_registered = [] {
    return std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove(input_path(), ignored);
    }) == 0;
  }();
  (void)cleanup_registered;
  return path;
}

void read_all(revaz::recording::IbtReader& reader) {
  for (;;) {
    auto event = reader.next_event();
    if (!event || !*event) return;
  }
}

void follow(revaz::recording::IbtTail& tail) {
  // The file does not grow, so the queue runs dry after the newest record.
  for (int i = 0; i < 4; ++i) {
    auto event = tail.next_event();
    if (!event || !*event) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(input_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (auto file = revaz::platform::File::open_read(input_path())) {
    if (auto reader = revaz::recording::IbtReader::open(std::move(*file))) read_all(*reader);
  }
  if (auto tail = revaz::recording::IbtTail::open(input_path())) follow(*tail);
  return 0;
}
