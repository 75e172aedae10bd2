// ByteBlock: immutable bytes shared by reference count. Slices share the owner's storage and
// copy nothing, so a sample handed downstream stays valid for as long as anyone holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace revaz::recording {

class ByteBlock {
 public:
  ByteBlock() = default;

  // Takes the vector's storage over without copying it.
  static ByteBlock adopt(std::vector<uint8_t>&& bytes);
  // Takes an array of `size` bytes over without copying it (for buffers filled without first
  // being zeroed).
  static ByteBlock adopt(std::unique_ptr<uint8_t[]> bytes, size_t size);
  // A new block holding a copy of the bytes.
  static ByteBlock copy_of(std::span<const uint8_t> bytes);

  // A view of [offset, offset + length) sharing this block's storage; the range must lie inside.
  ByteBlock slice(size_t offset, size_t length) const;

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  operator std::span<const uint8_t>() const { return bytes(); }

  // True when both views share one storage (for tests of zero-copy paths).
  bool shares_storage_with(const ByteBlock& other) const { return owner_ && owner_ == other.owner_; }

 private:
  std::shared_ptr<const void> owner_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace revaz::recording
