// SharedMemoryPublisher: the creating and writing side of a named mapping and its data-valid
// event, as the simulator publishes them. Only the test simulator uses it, to stand in for the
// simulator; the recorder itself never creates, writes or signals these objects. Names follow
// the same rules as the reader's (shared_memory.h), so a reader given the same prefix finds them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/os_error.h"
#include "platform/shared_memory.h"

namespace revaz::platform {

class SharedMemoryPublisher {
 public:
  // Creates the event (unless event_name is empty; a reader then finds a mapping without its
  // event), then the mapping of `size` zero bytes. Both must be new: an object of the same name
  // that already exists is an error. The size never changes afterwards, since shrinking a
  // mapped object would crash its readers on Linux.
  static Expected<SharedMemoryPublisher, OsError> create(std::string_view prefix, std::string_view mapping_name,
                                                         std::string_view event_name, uint64_t size);

  SharedMemoryPublisher(SharedMemoryPublisher&& other) noexcept;
  SharedMemoryPublisher& operator=(SharedMemoryPublisher&& other) noexcept;
  SharedMemoryPublisher(const SharedMemoryPublisher&) = delete;
  SharedMemoryPublisher& operator=(const SharedMemoryPublisher&) = delete;
  // Unmaps and closes both; on Linux also removes both names, so new readers find nothing.
  ~SharedMemoryPublisher();

  uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

  // Stores a 32-bit value at `offset` (a multiple of 4) with release ordering: a reader that
  // loads it with acquire ordering also sees everything written before it.
  void store_i32_release(uint64_t offset, int32_t value);
  // Signals the event: the next wait of every reader returns signalled.
  void signal();

  // Removes an object of this name that a publisher left behind without ending cleanly (Linux;
  // on Windows an object disappears with its last handle, so there is nothing to do).
  static void remove_leftover(std::string_view prefix, std::string_view name);

 private:
  SharedMemoryPublisher() = default;
  void release();

  uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  OsHandle mapping_ = -1;      // Windows: mapping handle; Linux: unused
  OsHandle event_ = -1;        // Windows: event handle; Linux: address of the mapped counter
  std::string mapping_name_;   // the system's names; Linux removes them on release
  std::string event_name_;
};

}  // namespace revaz::platform
