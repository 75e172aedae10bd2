/*
 * Reader side of shared memory on Windows: opens a named mapping read-only, maps it, measures the
 * mapped region, and waits on a named event with a timeout. Names get the prefix through
 * system_object_name, and each open has a matching close that ignores null and invalid handles.
 */
#include <windows.h>

#include <string>

#include "platform/last_os_error.h"
#include "platform/shared_memory.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

namespace {

std::wstring wide_name(std::string_view prefix, std::string_view name) {
  return utf8_to_wide(system_object_name(prefix, name));
}

HANDLE handle_of(OsHandle h) { return reinterpret_cast<HANDLE>(h); }

// The open calls return null on failure; INVALID_HANDLE_VALUE is refused too.
bool is_valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

}  // namespace

std::string system_object_name(std::string_view prefix, std::string_view name) {
  return prefixed_object_name(prefix, name);
}

Expected<OsHandle, OsError> SystemSharedMemory::open_mapping(std::string_view name) {
  // The name outlives the call: freeing it between the call and last_os_error could overwrite
  // the thread's last error.
  const std::wstring wide = wide_name(prefix_, name);
  HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, wide.c_str());
  if (!is_valid(h)) return unexpected(last_os_error());
  return reinterpret_cast<OsHandle>(h);
}

Expected<SharedView, OsError> SystemSharedMemory::map_view(OsHandle mapping) {
  void* p = MapViewOfFile(handle_of(mapping), FILE_MAP_READ, 0, 0, 0);
  if (p == nullptr) return unexpected(last_os_error());
  // The size is left 0 here; region_size measures the view.
  return SharedView{static_cast<const uint8_t*>(p), 0};
}

uint64_t SystemSharedMemory::region_size(const SharedView& view) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(view.data, &info, sizeof info) == 0) return 0;
  // The region reported is a whole number of pages, so it can exceed the size the creator asked
  // for; 0 when the query fails.
  return static_cast<uint64_t>(info.RegionSize);
}

Expected<OsHandle, OsError> SystemSharedMemory::open_event(std::string_view name) {
  const std::wstring wide = wide_name(prefix_, name);
  // SYNCHRONIZE is enough to wait on the event but not to set it.
  HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, wide.c_str());
  if (!is_valid(h)) return unexpected(last_os_error());
  return reinterpret_cast<OsHandle>(h);
}

WaitResult SystemSharedMemory::wait(OsHandle event, uint32_t milliseconds) {
  switch (WaitForSingleObject(handle_of(event), milliseconds)) {
    case WAIT_OBJECT_0: return WaitResult::Signalled;
    case WAIT_TIMEOUT: return WaitResult::TimedOut;
    // Anything else, such as an abandoned or failed wait, is Failed.
    default: return WaitResult::Failed;
  }
}

void SystemSharedMemory::unmap_view(const SharedView& view) {
  if (view.data != nullptr) UnmapViewOfFile(view.data);
}

void SystemSharedMemory::close_event(OsHandle event) {
  if (is_valid(handle_of(event))) CloseHandle(handle_of(event));
}

void SystemSharedMemory::close_mapping(OsHandle mapping) {
  if (is_valid(handle_of(mapping))) CloseHandle(handle_of(mapping));
}

}  // namespace revaz::platform
