// BufferedFileReader: reads a file at absolute offsets through a read-ahead buffer of fixed
// capacity, so that many small reads near each other (record headers) cost few system calls,
// while reads larger than the buffer go to the file directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/expected.h"
#include "platform/file.h"
#include "platform/io_error.h"

namespace revaz::recording {

class BufferedFileReader {
 public:
  BufferedFileReader(platform::File file, size_t capacity);

  // Fills out from the given offset; a file that ends first fails with platform::unexpected_eof().
  platform::Expected<void, platform::IoError> read_exact_at(uint64_t offset, std::span<uint8_t> out);
  // The file's current size.
  platform::Expected<uint64_t, platform::IoError> size() const { return file_.size(); }

 private:
  platform::File file_;
  std::vector<uint8_t> buffer_;  // the bytes at [buffer_offset_, buffer_offset_ + buffered_)
  uint64_t buffer_offset_ = 0;
  size_t buffered_ = 0;
};

}  // namespace revaz::recording
