#include "recording/ibt/file_source.h"

#include <algorithm>
#include <cstring>
#include <vector>


namespace revaz::recording {

RecordResult<FileSource> FileSource::make(platform::File file, std::string_view label) {
  auto length = file.size();
  if (!length) return platform::unexpected(RecordError(std::move(length).error()));
  return FileSource(std::move(file), label, *length);
}

RecordResult<ByteBlock> FileSource::read_block(uint64_t n) {
  if (n > kMaxBlock || n > length_ - offset_) {
    return platform::unexpected(RecordError::invalid_format(label_, "truncated or oversized block"));
  }
  if (window_.size() < n) {
    if (auto refilled = refill(n); !refilled) return platform::unexpected(std::move(refilled).error());
  }
  const size_t size = static_cast<size_t>(n);
  ByteBlock block = window_.slice(0, size);
  window_ = window_.slice(size, window_.size() - size);
  offset_ += n;
  return block;
}

// Builds a new window holding the unread tail of the old one followed by fresh bytes, so a
// block that straddles two windows still comes back as one contiguous block. The bytes are read
// at their absolute offset: a failure leaves the old window and the offset as they were, and a
// retry reads the same bytes again.
RecordResult<void> FileSource::refill(uint64_t n) {
  const uint64_t m = std::min(std::max(n, kWindowSize), length_ - offset_);
  std::vector<uint8_t> bytes(static_cast<size_t>(m));
  const size_t kept = window_.size();
  if (kept > 0) std::memcpy(bytes.data(), window_.data(), kept);
  auto read = file_.read_exact_at(offset_ + kept, std::span<uint8_t>(bytes).subspan(kept));
  if (!read) return platform::unexpected(RecordError(std::move(read).error()));
  window_ = ByteBlock::adopt(std::move(bytes));
  return {};
}

RecordResult<void> FileSource::seek(uint64_t target) {
  if (target > length_) {
    return platform::unexpected(RecordError::invalid_format(label_, "offset exceeds file length"));
  }
  if (target >= offset_ && target - offset_ <= window_.size()) {
    const size_t skip = static_cast<size_t>(target - offset_);
    window_ = window_.slice(skip, window_.size() - skip);
  } else {
    // Reads are positional, so leaving the window needs no seek of the file itself.
    window_ = ByteBlock();
  }
  offset_ = target;
  return {};
}

}  // namespace revaz::recording
