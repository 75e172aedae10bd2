/*
 * Holds File's system-independent part: move semantics that hand over the handle, and the
 * fill-or-fail loops over read and read_at. The system-specific files supply opening, closing and
 * the single reads.
 */
#include "platform/file.h"

namespace revaz::platform {

IoError unexpected_eof() { return IoError::other("failed to fill whole buffer"); }

IoError not_a_regular_file() { return IoError::other("not a regular file"); }

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }

File& File::operator=(File&& other) noexcept {
  // Without this check, moving a file onto itself would close its own handle.
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

File::~File() { close(); }

bool File::is_open() const { return handle_ != kInvalid; }

Expected<void, IoError> File::read_exact(std::span<uint8_t> out) {
  while (!out.empty()) {
    auto n = read(out);
    if (!n) return unexpected(std::move(n).error());
    // A zero-byte read means the file ended; without this check the loop would never end.
    if (*n == 0) return unexpected(unexpected_eof());
    out = out.subspan(*n);
  }
  return {};
}

Expected<void, IoError> File::read_exact_at(uint64_t offset, std::span<uint8_t> out) {
  while (!out.empty()) {
    auto n = read_at(offset, out);
    if (!n) return unexpected(std::move(n).error());
    if (*n == 0) return unexpected(unexpected_eof());
    // Partial reads continue where they stopped: asking 100 bytes at offset 0 and getting 60 reads
    // the next 40 at offset 60.
    offset += *n;
    out = out.subspan(*n);
  }
  return {};
}

}  // namespace revaz::platform
