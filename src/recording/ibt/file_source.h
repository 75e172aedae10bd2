// FileSource: reads a file as blocks of requested sizes. Each block is a slice of a shared
// read-ahead window of at least 1 MiB, so records reach their consumers without a copy and stay
// valid after the source has moved on or is gone.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file.h"
#include "recording/byte_block.h"
#include "recording/record_error.h"

namespace revaz::recording {

class FileSource {
 public:
  static constexpr uint64_t kWindowSize = 1 << 20;    // read-ahead per refill
  static constexpr uint64_t kMaxBlock = 64ull << 20;  // largest block handed out

  // Takes the file over and learns its length once; bytes appended later are never read.
  // label names the format in error messages ("ibt").
  static RecordResult<FileSource> make(platform::File file, std::string_view label);

  // The next n bytes of the file. More than 64 MiB, or more than remain up to the length taken
  // at creation, fails with "truncated or oversized block". A failed read changes nothing.
  RecordResult<ByteBlock> read_block(uint64_t n);
  // Moves to an absolute offset; inside the window (or at its end) without any I/O. Beyond the
  // length fails with "offset exceeds file length".
  RecordResult<void> seek(uint64_t target);

  uint64_t length() const { return length_; }
  uint64_t offset() const { return offset_; }

 private:
  FileSource(platform::File file, std::string_view label, uint64_t length)
      : file_(std::move(file)), label_(label), length_(length) {}
  RecordResult<void> refill(uint64_t n);

  platform::File file_;
  std::string_view label_;
  uint64_t length_ = 0;
  uint64_t offset_ = 0;
  ByteBlock window_;  // the file's bytes from offset_ on, as far as they have been read
};

}  // namespace revaz::recording
