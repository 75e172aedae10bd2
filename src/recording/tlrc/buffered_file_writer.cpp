/*
 * Wraps a file in a fixed-capacity buffer that write_all fills and flush drains. Move-assigning
 * into a writer or destroying it flushes first and ignores failures.
 */
#include "recording/tlrc/buffered_file_writer.h"

namespace revaz::recording {

BufferedFileWriter::BufferedFileWriter(platform::File file, size_t capacity)
    : file_(std::move(file)), capacity_(capacity) {
  buffer_.reserve(capacity_);
}

BufferedFileWriter& BufferedFileWriter::operator=(BufferedFileWriter&& other) noexcept {
  // The buffered bytes belong to the file being replaced, so they are written there before both
  // are overwritten.
  if (this != &other) {
    (void)flush();
    file_ = std::move(other.file_);
    buffer_ = std::move(other.buffer_);
    capacity_ = other.capacity_;
  }
  return *this;
}

BufferedFileWriter::~BufferedFileWriter() { (void)flush(); }

platform::Expected<void, platform::IoError> BufferedFileWriter::write_all(std::span<const uint8_t> data) {
  // Example: with capacity 8 and 5 bytes held, a 4-byte write does not fit the 3 bytes left, so
  // the 5 go out first.
  if (data.size() > capacity_ - buffer_.size()) {
    if (auto r = flush(); !r) return r;
  }
  if (data.size() >= capacity_) return file_.write_all(data);
  buffer_.insert(buffer_.end(), data.begin(), data.end());
  return {};
}

platform::Expected<void, platform::IoError> BufferedFileWriter::flush() {
  if (buffer_.empty() || !file_.is_open()) return {};
  auto r = file_.write_all(buffer_);
  // Dropped even when the write failed part-way: handing the same bytes over again later would
  // write some of them twice.
  buffer_.clear();
  return r;
}

}  // namespace revaz::recording
