/*
 * Creates the POSIX shared-memory objects for a mapping and its data-valid event, then writes and
 * signals them for readers in other processes. The event is a 32-bit counter object made before
 * the mapping, each through create_object. signal bumps the counter and wakes the readers' futex
 * waits. release, run by the destructor and by move assignment, unlinks both names and unmaps both
 * regions; moves leave the source empty, so only one publisher releases them.
 */
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/last_os_error.h"
#include "platform/shared_memory_publisher.h"

namespace revaz::platform {

namespace {

// Creates a new object of `size` zero bytes and maps it read-write. On failure nothing is left
// behind: the name is removed again.
Expected<void*, OsError> create_object(const std::string& name, uint64_t size) {
  // O_EXCL makes an existing object of this name an error, so a leftover from an earlier run must
  // first go through remove_leftover.
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return unexpected(last_os_error());
  void* p = MAP_FAILED;
  OsError err;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    err = last_os_error();
  } else {
    p = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) err = last_os_error();
  }
  // The descriptor is closed in every case; a successful mapping keeps the object alive without
  // it.
  close(fd);
  if (p == MAP_FAILED) {
    shm_unlink(name.c_str());
    return unexpected(std::move(err));
  }
  return p;
}

// On Linux the event handle is the counter's mapped address itself.
uint32_t* counter_of(OsHandle event) { return reinterpret_cast<uint32_t*>(event); }

}  // namespace

Expected<SharedMemoryPublisher, OsError> SharedMemoryPublisher::create(std::string_view prefix,
                                                                       std::string_view mapping_name,
                                                                       std::string_view event_name, uint64_t size) {
  SharedMemoryPublisher pub;
  // The event first: a reader that finds the mapping then finds its event too.
  if (!event_name.empty()) {
    pub.event_name_ = system_object_name(prefix, event_name);
    auto counter = create_object(pub.event_name_, sizeof(uint32_t));
    if (!counter) {
      pub.event_name_.clear();
      return unexpected(std::move(counter).error());
    }
    pub.event_ = reinterpret_cast<OsHandle>(*counter);
  }
  pub.mapping_name_ = system_object_name(prefix, mapping_name);
  auto view = create_object(pub.mapping_name_, size);
  if (!view) {
    pub.mapping_name_.clear();
    return unexpected(std::move(view).error());  // pub's release removes the event
  }
  pub.data_ = static_cast<uint8_t*>(*view);
  pub.size_ = size;
  return pub;
}

SharedMemoryPublisher::SharedMemoryPublisher(SharedMemoryPublisher&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, -1)),
      event_(std::exchange(other.event_, -1)),
      mapping_name_(std::move(other.mapping_name_)),
      event_name_(std::move(other.event_name_)) {
  // A moved-from string is left in an unspecified state, so it is cleared; otherwise the source's
  // destructor would unlink names the new owner still uses.
  other.mapping_name_.clear();
  other.event_name_.clear();
}

SharedMemoryPublisher& SharedMemoryPublisher::operator=(SharedMemoryPublisher&& other) noexcept {
  if (this != &other) {
    // Releases this publisher's own objects before taking the other's, so they are not leaked.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, -1);
    event_ = std::exchange(other.event_, -1);
    mapping_name_ = std::move(other.mapping_name_);
    event_name_ = std::move(other.event_name_);
    other.mapping_name_.clear();
    other.event_name_.clear();
  }
  return *this;
}

SharedMemoryPublisher::~SharedMemoryPublisher() { release(); }

void SharedMemoryPublisher::release() {
  // Names first, the mapping's before the event's, so that no new reader opens a mapping whose
  // event is already gone; readers that hold them keep their mappings until they close.
  if (!mapping_name_.empty()) shm_unlink(mapping_name_.c_str());
  if (!event_name_.empty()) shm_unlink(event_name_.c_str());
  if (data_ != nullptr) munmap(data_, static_cast<size_t>(size_));
  if (event_ != -1) munmap(counter_of(event_), sizeof(uint32_t));
  // Resetting the fields turns a second release, such as the destructor after a move, into
  // nothing.
  data_ = nullptr;
  size_ = 0;
  event_ = -1;
  mapping_name_.clear();
  event_name_.clear();
}

void SharedMemoryPublisher::store_i32_release(uint64_t offset, int32_t value) {
  // The caller keeps offset a multiple of 4 and offset + 4 within size_, as the atomic store
  // needs.
  __atomic_store_n(reinterpret_cast<int32_t*>(data_ + offset), value, __ATOMIC_RELEASE);
}

void SharedMemoryPublisher::signal() {
  // A publisher created with an empty event name has no counter, so signalling does nothing.
  if (event_ == -1) return;
  uint32_t* counter = counter_of(event_);
  // The release increment makes data written before it visible to a reader whose acquire load sees
  // the new count.
  __atomic_add_fetch(counter, 1, __ATOMIC_RELEASE);
  // Wakes every waiter; FUTEX_WAKE without the private flag reaches readers that map the counter
  // in other processes.
  syscall(SYS_futex, counter, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void SharedMemoryPublisher::remove_leftover(std::string_view prefix, std::string_view name) {
  // The result is ignored: a name that does not exist leaves nothing to remove.
  shm_unlink(system_object_name(prefix, name).c_str());
}

}  // namespace revaz::platform
