/*
 * Creates and publishes a named, paging-file backed memory region with an optional named event.
 * create makes both objects, refusing any that already exist, and maps a read-write view of the
 * whole region; values are then stored into the view with release ordering and readers are woken
 * through the event. The object owns the view and both handles, uses -1 for a missing handle, and
 * release frees whatever is held.
 */
#include <windows.h>

#include <utility>

#include "platform/last_os_error.h"
#include "platform/shared_memory_publisher.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

namespace {

std::wstring wide_name(std::string_view prefix, std::string_view name) {
  return utf8_to_wide(system_object_name(prefix, name));
}

HANDLE handle_of(OsHandle h) { return reinterpret_cast<HANDLE>(h); }

// A create call that met an existing object returns its handle and sets ERROR_ALREADY_EXISTS.
Expected<OsHandle, OsError> new_object(HANDLE h) {
  if (h == nullptr) return unexpected(last_os_error());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    OsError err = last_os_error();
    CloseHandle(h);
    return unexpected(std::move(err));
  }
  return reinterpret_cast<OsHandle>(h);
}

}  // namespace

Expected<SharedMemoryPublisher, OsError> SharedMemoryPublisher::create(std::string_view prefix,
                                                                       std::string_view mapping_name,
                                                                       std::string_view event_name, uint64_t size) {
  SharedMemoryPublisher pub;
  if (!event_name.empty()) {
    // Auto-reset: a signal wakes one wait, and one waiting later if nobody was waiting.
    auto event = new_object(CreateEventW(nullptr, FALSE, FALSE, wide_name(prefix, event_name).c_str()));
    if (!event) return unexpected(std::move(event).error());
    pub.event_ = *event;
  }
  auto mapping = new_object(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                               static_cast<DWORD>(size >> 32), static_cast<DWORD>(size),
                                               wide_name(prefix, mapping_name).c_str()));
  if (!mapping) return unexpected(std::move(mapping).error());  // pub's release closes the event
  pub.mapping_ = *mapping;
  // A length of 0 maps the whole mapping.
  void* view = MapViewOfFile(handle_of(pub.mapping_), FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view == nullptr) return unexpected(last_os_error());
  pub.data_ = static_cast<uint8_t*>(view);
  pub.size_ = size;
  return pub;
}

SharedMemoryPublisher::SharedMemoryPublisher(SharedMemoryPublisher&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, -1)),
      event_(std::exchange(other.event_, -1)) {}

SharedMemoryPublisher& SharedMemoryPublisher::operator=(SharedMemoryPublisher&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, -1);
    event_ = std::exchange(other.event_, -1);
  }
  return *this;
}

SharedMemoryPublisher::~SharedMemoryPublisher() { release(); }

// Unmaps the view before closing the mapping handle; every field is reset, so calling it again
// does nothing.
void SharedMemoryPublisher::release() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  if (mapping_ != -1) CloseHandle(handle_of(mapping_));
  if (event_ != -1) CloseHandle(handle_of(event_));
  data_ = nullptr;
  size_ = 0;
  mapping_ = -1;
  event_ = -1;
}

void SharedMemoryPublisher::store_i32_release(uint64_t offset, int32_t value) {
  // A reader using acquire loads sees every write made before this store; the offset is not
  // checked against size_ and must point to an aligned int32_t.
  __atomic_store_n(reinterpret_cast<int32_t*>(data_ + offset), value, __ATOMIC_RELEASE);
}

void SharedMemoryPublisher::signal() {
  // Does nothing for a publisher created without an event.
  if (event_ != -1) SetEvent(handle_of(event_));
}

// Does nothing on this system.
void SharedMemoryPublisher::remove_leftover(std::string_view, std::string_view) {}

}  // namespace revaz::platform
