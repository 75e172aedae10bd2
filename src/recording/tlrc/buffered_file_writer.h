// BufferedFileWriter: a file written through a buffer of fixed capacity. Bytes that fit the
// buffer are copied into it; a write that does not fit first hands the buffer to the operating
// system, and a write at least as large as the buffer then goes to the operating system
// directly. flush() hands the buffer over; nothing is forced to disk. Dropping the writer
// flushes what it holds, ignoring failures, and closes the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/expected.h"
#include "platform/file.h"
#include "platform/io_error.h"

namespace revaz::recording {

class BufferedFileWriter {
 public:
  BufferedFileWriter(platform::File file, size_t capacity);
  BufferedFileWriter(BufferedFileWriter&&) noexcept = default;
  BufferedFileWriter& operator=(BufferedFileWriter&& other) noexcept;
  BufferedFileWriter(const BufferedFileWriter&) = delete;
  BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;
  ~BufferedFileWriter();

  platform::Expected<void, platform::IoError> write_all(std::span<const uint8_t> data);
  platform::Expected<void, platform::IoError> flush();

  size_t capacity() const { return capacity_; }
  size_t buffered() const { return buffer_.size(); }

 private:
  platform::File file_;
  std::vector<uint8_t> buffer_;
  size_t capacity_;
};

}  // namespace revaz::recording
