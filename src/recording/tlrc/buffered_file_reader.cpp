#include "recording/tlrc/buffered_file_reader.h"

#include <algorithm>
#include <cstring>


namespace revaz::recording {

BufferedFileReader::BufferedFileReader(platform::File file, size_t capacity)
    : file_(std::move(file)), buffer_(std::max<size_t>(capacity, 1)) {}

platform::Expected<void, platform::IoError> BufferedFileReader::read_exact_at(uint64_t offset, std::span<uint8_t> out) {
  if (out.empty()) return {};  // an empty payload: nothing to read (and no buffer to copy into)
  // Whatever part of the request the buffer already holds.
  if (offset >= buffer_offset_ && offset - buffer_offset_ < buffered_) {
    const size_t at = static_cast<size_t>(offset - buffer_offset_);
    const size_t n = std::min(out.size(), buffered_ - at);
    std::memcpy(out.data(), buffer_.data() + at, n);
    offset += n;
    out = out.subspan(n);
  }
  if (out.empty()) return {};
  if (out.size() >= buffer_.size()) return file_.read_exact_at(offset, out);

  // Refill from the offset; the file may end before the buffer is full.
  buffered_ = 0;
  buffer_offset_ = offset;
  while (buffered_ < out.size()) {
    auto n = file_.read_at(offset + buffered_, std::span<uint8_t>(buffer_).subspan(buffered_));
    if (!n) return platform::unexpected(std::move(n).error());
    if (*n == 0) return platform::unexpected(platform::unexpected_eof());
    buffered_ += *n;
  }
  std::memcpy(out.data(), buffer_.data(), out.size());
  return {};
}

}  // namespace revaz::recording
