// POSIX stand-ins for the simulator's named objects. The mapping is a shared-memory object
// opened read-only and mapped whole (its size from fstat, exact rather than page-rounded). The
// event is a second shared-memory object holding a 32-bit counter that the publisher increments
// and wakes with a futex; FUTEX_WAIT works on our read-only mapping across processes. Each
// waiter remembers the counter it last saw: a counter that moved since then reads as signalled,
// so, like an auto-reset event, any number of signals between two waits wake the next wait once.
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>

#include "platform/last_os_error.h"
#include "platform/shared_memory.h"

namespace revaz::platform {

namespace {

struct EventWaiter {
  const uint32_t* counter = nullptr;
  uint32_t last_seen = 0;
};

uint32_t load_counter(const uint32_t* counter) { return __atomic_load_n(counter, __ATOMIC_ACQUIRE); }

}  // namespace

std::string system_object_name(std::string_view prefix, std::string_view name) {
  std::string out = "/";
  out += prefixed_object_name(prefix, name);
  for (char& c : out)
    if (c == '\\') c = '_';
  return out;
}

Expected<OsHandle, OsError> SystemSharedMemory::open_mapping(std::string_view name) {
  int fd = shm_open(system_object_name(prefix_, name).c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return unexpected(last_os_error());
  return OsHandle{fd};
}

Expected<SharedView, OsError> SystemSharedMemory::map_view(OsHandle mapping) {
  struct stat st {};
  if (fstat(static_cast<int>(mapping), &st) != 0) return unexpected(last_os_error());
  auto len = static_cast<uint64_t>(st.st_size);
  // A zero-length mmap fails with EINVAL, which is what an object nobody has sized yet is.
  void* p = mmap(nullptr, static_cast<size_t>(len), PROT_READ, MAP_SHARED, static_cast<int>(mapping), 0);
  if (p == MAP_FAILED) return unexpected(last_os_error());
  return SharedView{static_cast<const uint8_t*>(p), len};
}

uint64_t SystemSharedMemory::region_size(const SharedView& view) { return view.mapped_len; }

Expected<OsHandle, OsError> SystemSharedMemory::open_event(std::string_view name) {
  int fd = shm_open(system_object_name(prefix_, name).c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return unexpected(last_os_error());
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    OsError err = last_os_error();
    close(fd);
    return unexpected(std::move(err));
  }
  if (static_cast<uint64_t>(st.st_size) < sizeof(uint32_t)) {
    close(fd);
    errno = EINVAL;
    return unexpected(last_os_error());
  }
  void* p = mmap(nullptr, sizeof(uint32_t), PROT_READ, MAP_SHARED, fd, 0);
  OsError err = p == MAP_FAILED ? last_os_error() : OsError{};
  close(fd);  // the mapping keeps the object alive
  if (p == MAP_FAILED) return unexpected(std::move(err));
  auto* waiter = new EventWaiter;
  waiter->counter = static_cast<const uint32_t*>(p);
  waiter->last_seen = load_counter(waiter->counter);
  return reinterpret_cast<OsHandle>(waiter);
}

WaitResult SystemSharedMemory::wait(OsHandle event, uint32_t milliseconds) {
  auto* waiter = reinterpret_cast<EventWaiter*>(event);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    uint32_t now_seen = load_counter(waiter->counter);
    if (now_seen != waiter->last_seen) {
      waiter->last_seen = now_seen;
      return WaitResult::Signalled;
    }
    timespec remaining{};
    const timespec* timeout = nullptr;
    if (milliseconds != kInfiniteWait) {
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
      if (left.count() <= 0) return WaitResult::TimedOut;
      remaining.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
      remaining.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
      timeout = &remaining;
    }
    // Sleeps only while the counter still holds now_seen; shared (not private) futex, since the
    // publisher is another process. FUTEX_WAIT's timeout is relative, on the monotonic clock.
    long rc = syscall(SYS_futex, waiter->counter, FUTEX_WAIT, now_seen, timeout, nullptr, 0);
    if (rc != 0 && errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT) return WaitResult::Failed;
  }
}

void SystemSharedMemory::unmap_view(const SharedView& view) {
  if (view.data != nullptr) munmap(const_cast<uint8_t*>(view.data), static_cast<size_t>(view.mapped_len));
}

void SystemSharedMemory::close_event(OsHandle event) {
  auto* waiter = reinterpret_cast<EventWaiter*>(event);
  if (waiter == nullptr) return;
  munmap(const_cast<uint32_t*>(waiter->counter), sizeof(uint32_t));
  delete waiter;
}

void SystemSharedMemory::close_mapping(OsHandle mapping) {
  if (mapping >= 0) close(static_cast<int>(mapping));
}

}  // namespace revaz::platform
