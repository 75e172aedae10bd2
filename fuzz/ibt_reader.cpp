// Untrusted .ibt files: the finished-file reader (open and every event) and the follower of a
// growing file (open and every queued record) must refuse or read any input without crashing,
// hanging or allocating beyond what the file's size justifies. The input is written to a
// temporary file because both readers read real files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_file.h"
#include "platform/file.h"
#include "recording/ibt/ibt_reader.h"
#include "recording/ibt/ibt_tail.h"

namespace {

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
  const std::string& path = revaz::fuzz::write_scratch("revaz-fuzz-ibt-", data, size);
  if (auto file = revaz::platform::File::open_read(path)) {
    if (auto reader = revaz::recording::IbtReader::open(std::move(*file))) read_all(*reader);
  }
  if (auto tail = revaz::recording::IbtTail::open(path)) follow(*tail);
  return 0;
}
