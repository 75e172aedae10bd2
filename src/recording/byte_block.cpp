/*
 * Builds ByteBlocks whose data_ points into storage held by a shared owner; a slice copies the
 * owner pointer and moves data_ forward, so each view keeps that storage alive.
 */
#include "recording/byte_block.h"

#include <cassert>

namespace revaz::recording {

ByteBlock ByteBlock::adopt(std::vector<uint8_t>&& bytes) {
  auto owner = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  ByteBlock block;
  block.data_ = owner->data();
  block.size_ = owner->size();
  block.owner_ = std::move(owner);
  return block;
}

ByteBlock ByteBlock::adopt(std::unique_ptr<uint8_t[]> bytes, size_t size) {
  std::shared_ptr<const uint8_t[]> owner(std::move(bytes));
  ByteBlock block;
  block.data_ = owner.get();
  block.size_ = size;
  block.owner_ = std::move(owner);
  return block;
}

ByteBlock ByteBlock::copy_of(std::span<const uint8_t> bytes) {
  return adopt(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

ByteBlock ByteBlock::slice(size_t offset, size_t length) const {
  // Subtracting from size_ instead of adding offset and length keeps the check from wrapping when
  // offset + length would pass SIZE_MAX.
  assert(offset <= size_ && length <= size_ - offset);
  ByteBlock view;
  view.owner_ = owner_;
  view.data_ = data_ + offset;
  view.size_ = length;
  return view;
}

}  // namespace revaz::recording
