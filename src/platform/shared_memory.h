// Read-only access to another process's named shared memory and its "data valid" event.
//
// SharedMemoryOs is the set of operating-system calls a reader makes, one per step, so that the
// reader decides the order of opening and closing and keeps the OS error of the step that
// failed. SystemSharedMemory is the real implementation: named file mappings and events on
// Windows; on Linux, POSIX shared memory for the mapping and a second shared-memory object
// holding a 32-bit counter, waited on with a futex, for the event.
//
// Object names are given in their Windows form ("Local\IRSDKMemMapFileName"). A name prefix is
// inserted after the "Local\" namespace ("Local\t1_IRSDKMemMapFileName") so that tests running
// side by side each get their own objects; the recorder takes it from REVAZ_SHM_PREFIX (ASCII,
// empty when unset, so the names are then the simulator's own). On Linux the name becomes a
// POSIX shared-memory name: a leading '/' and every '\' turned into '_'
// ("/Local_IRSDKMemMapFileName", seen as /dev/shm/Local_IRSDKMemMapFileName).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/os_error.h"

namespace revaz::platform {

// An opened mapping or event: a HANDLE on Windows; on Linux a descriptor (mapping) or the
// address of the waiter's state (event).
using OsHandle = intptr_t;

// A mapped view. `mapped_len` is what the implementation itself needs to unmap it (Linux: the
// object's size at mapping time; unused on Windows); callers ask region_size for the size.
struct SharedView {
  const uint8_t* data = nullptr;
  uint64_t mapped_len = 0;
};

enum class WaitResult { Signalled, TimedOut, Failed };

// Milliseconds that mean "wait without limit".
inline constexpr uint32_t kInfiniteWait = 0xFFFFFFFFu;

// HRESULT of a mapping or event that does not exist (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)).
inline constexpr uint32_t kFileNotFoundHresult = OsError::hresult_from_win32(kWin32FileNotFound);

class SharedMemoryOs {
 public:
  virtual ~SharedMemoryOs() = default;

  // Opens an existing mapping for reading. A missing one fails with kFileNotFoundHresult.
  virtual Expected<OsHandle, OsError> open_mapping(std::string_view name) = 0;
  // Maps the whole mapping read-only.
  virtual Expected<SharedView, OsError> map_view(OsHandle mapping) = 0;
  // The size of the memory region that starts at the view, as the OS reports it; 0 when the OS
  // cannot say. Windows rounds it up to whole pages; Linux gives the object's exact size.
  virtual uint64_t region_size(const SharedView& view) = 0;
  // Opens an existing event for waiting only. A missing one fails with kFileNotFoundHresult.
  virtual Expected<OsHandle, OsError> open_event(std::string_view name) = 0;
  // Waits up to `milliseconds` (kInfiniteWait: without limit; 0: only looks) for the event.
  virtual WaitResult wait(OsHandle event, uint32_t milliseconds) = 0;

  // Copies view bytes [offset, offset + out.size()) out of the live memory; the caller has
  // checked the range. An acquire fence follows, so later copies are not moved before it.
  virtual void copy(const SharedView& view, uint64_t offset, std::span<uint8_t> out);
  // Loads the 32-bit value at `offset` (a multiple of 4) straight from the live memory with
  // acquire ordering, after every earlier copy has been done. Both targets are little-endian.
  virtual int32_t load_i32_acquire(const SharedView& view, uint64_t offset);

  // Releases, each failure ignored.
  virtual void unmap_view(const SharedView& view) = 0;
  virtual void close_event(OsHandle event) = 0;
  virtual void close_mapping(OsHandle mapping) = 0;
};

// The operating system's shared memory; object names get `name_prefix` (see above).
class SystemSharedMemory final : public SharedMemoryOs {
 public:
  explicit SystemSharedMemory(std::string name_prefix) : prefix_(std::move(name_prefix)) {}

  Expected<OsHandle, OsError> open_mapping(std::string_view name) override;
  Expected<SharedView, OsError> map_view(OsHandle mapping) override;
  uint64_t region_size(const SharedView& view) override;
  Expected<OsHandle, OsError> open_event(std::string_view name) override;
  WaitResult wait(OsHandle event, uint32_t milliseconds) override;
  void unmap_view(const SharedView& view) override;
  void close_event(OsHandle event) override;
  void close_mapping(OsHandle mapping) override;

 private:
  std::string prefix_;
};

// The process's SystemSharedMemory, with the prefix taken from REVAZ_SHM_PREFIX at first use.
SharedMemoryOs& system_shared_memory();

// "Local\IRSDKMemMapFileName" with prefix "t1_" gives "Local\t1_IRSDKMemMapFileName"; a name
// without a namespace gets the prefix in front.
std::string prefixed_object_name(std::string_view prefix, std::string_view name);
// The name the operating system knows the object by: the prefixed name on Windows,
// "/Local_t1_IRSDKMemMapFileName" on Linux.
std::string system_object_name(std::string_view prefix, std::string_view name);

}  // namespace revaz::platform
