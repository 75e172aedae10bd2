// Fuzzes the recording reader: any bytes, opened as a file and replayed to the end. Opening may
// fail and replay may report errors; neither may crash, hang or allocate beyond what the file
// justifies.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file.h"
#include "recording/buffered_file_reader.h"
#include "recording/tlrc_reader.h"

namespace {

std::string scratch_path() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A memory file system keeps thousands of rewrites per second cheap.
  const fs::path dir = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  return (dir / ("revaz-fuzz-tlrc-" + std::to_string(reinterpret_cast<uintptr_t>(&ec)) + ".tlrc")).string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace revaz;
  static const std::string path = scratch_path();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto file = platform::File::open_read(path);
  if (!file) return 0;
  auto reader = recording::TlrcReader::open(recording::BufferedFileReader(std::move(*file), 8 << 10));
  if (!reader) return 0;
  // Every record yields at most one error and a bounded number of events, so this ends.
  for (;;) {
    auto next = reader->next_event();
    if (next && !next->has_value()) break;
  }
  return 0;
}
