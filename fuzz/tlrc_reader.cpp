// Fuzzes the recording reader: any bytes, opened as a file and replayed to the end. Opening may
// fail and replay may report errors; neither may crash, hang or allocate beyond what the file
// justifies.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_file.h"
#include "platform/file.h"
#include "recording/tlrc/buffered_file_reader.h"
#include "recording/tlrc/tlrc_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace revaz;
  const std::string& path = fuzz::write_scratch("revaz-fuzz-tlrc-", data, size);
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
