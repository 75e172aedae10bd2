/*
 * Implements File over Win32 handles: opening with full sharing, plain and positioned reads,
 * looping writes, seeking, sizing, flushing and an exclusive lock, plus renaming and deleting by
 * path. Handles are kept as intptr_t and turned back into HANDLE by handle_of. Failures become an
 * IoError built from the thread's last error, so it has to be taken before any other system call.
 */
#include <windows.h>

#include <algorithm>

#include "platform/file.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

namespace {

HANDLE handle_of(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// ReadFile and WriteFile take 32-bit lengths.
DWORD chunk_length(size_t size) { return static_cast<DWORD>(std::min<size_t>(size, 0xFFFFFFFFu)); }

// Other processes keep full access: the simulator may still be writing or replacing the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Wraps CreateFileW: access and disposition come from the caller, sharing is always kShareAll, and
// a failed open yields the last error.
Expected<intptr_t, IoError> create_file(const std::string& path, DWORD access, DWORD disposition) {
  const std::wstring wide = utf8_to_wide(path);
  HANDLE h = CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return unexpected(IoError::last_os_error());
  return reinterpret_cast<intptr_t>(h);
}

}  // namespace

Expected<File, IoError> File::open_read(const std::string& path) {
  auto h = create_file(path, GENERIC_READ, OPEN_EXISTING);
  if (!h) return unexpected(std::move(h).error());
  File file(*h);
  // A pipe or a character device would make a read wait for data that may never come.
  if (GetFileType(handle_of(*h)) != FILE_TYPE_DISK) return unexpected(not_a_regular_file());
  return file;
}

Expected<File, IoError> File::create_new(const std::string& path) {
  auto h = create_file(path, GENERIC_WRITE, CREATE_NEW);
  if (!h) return unexpected(std::move(h).error());
  return File(*h);
}

Expected<File, IoError> File::open_or_create(const std::string& path) {
  auto h = create_file(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (!h) return unexpected(std::move(h).error());
  return File(*h);
}

// Can be called more than once, since the handle is marked closed and later calls do nothing; the
// result of CloseHandle is ignored here, and close_checked reports it.
void File::close() {
  if (handle_ != kInvalid) {
    CloseHandle(handle_of(handle_));
    handle_ = kInvalid;
  }
}

Expected<void, IoError> File::close_checked() {
  if (handle_ == kInvalid) return {};
  HANDLE h = handle_of(handle_);
  // The handle is marked closed before CloseHandle, so even a failed close leaves the File empty
  // and is never attempted again.
  handle_ = kInvalid;
  if (!CloseHandle(h)) return unexpected(IoError::last_os_error());
  return {};
}

// Reads at most 0xFFFFFFFF bytes per call, so a large span may be filled only in part; a result of
// 0 means the end of the file.
Expected<size_t, IoError> File::read(std::span<uint8_t> out) {
  DWORD got = 0;
  if (!ReadFile(handle_of(handle_), out.data(), chunk_length(out.size()), &got, nullptr)) {
    return unexpected(IoError::last_os_error());
  }
  return static_cast<size_t>(got);
}

Expected<size_t, IoError> File::read_at(uint64_t offset, std::span<uint8_t> out) {
  // A positioned ReadFile on a synchronous handle also moves the file pointer; put it back so
  // that read_at leaves the position of read() alone, as pread does.
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handle_of(handle_), zero, &position, FILE_CURRENT)) {
    return unexpected(IoError::last_os_error());
  }
  OVERLAPPED at{};
  // The 64-bit offset is split across two 32-bit fields; for example 0x100000010 gives Offset 0x10
  // and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const bool ok = ReadFile(handle_of(handle_), out.data(), chunk_length(out.size()), &got, &at);
  // Saved now because restoring the position is another system call that may change the last
  // error.
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!SetFilePointerEx(handle_of(handle_), position, nullptr, FILE_BEGIN)) {
    return unexpected(IoError::last_os_error());
  }
  if (!ok) {
    // Reading at or past the end is an empty read, not an error.
    if (error == ERROR_HANDLE_EOF) return size_t{0};
    return unexpected(IoError::from_os(static_cast<int>(error)));
  }
  return static_cast<size_t>(got);
}

Expected<void, IoError> File::write_all(std::span<const uint8_t> data) {
  while (!data.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle_of(handle_), data.data(), chunk_length(data.size()), &written, nullptr)) {
      return unexpected(IoError::last_os_error());
    }
    // A call that reports success but writes nothing would otherwise loop forever.
    if (written == 0) return unexpected(IoError::other("failed to write whole buffer"));
    data = data.subspan(written);
  }
  return {};
}

Expected<void, IoError> File::seek(uint64_t offset) {
  // LARGE_INTEGER is signed, so offsets above INT64_MAX cannot be expressed and are refused as an
  // invalid parameter.
  if (offset > static_cast<uint64_t>(INT64_MAX)) {
    return unexpected(IoError::from_os(ERROR_INVALID_PARAMETER));
  }
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handle_of(handle_), to, nullptr, FILE_BEGIN)) {
    return unexpected(IoError::last_os_error());
  }
  return {};
}

Expected<uint64_t, IoError> File::size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_of(handle_), &size)) return unexpected(IoError::last_os_error());
  return static_cast<uint64_t>(size.QuadPart);
}

Expected<void, IoError> File::sync() {
  // Asks the system to write its buffered data for this file out to the device.
  if (!FlushFileBuffers(handle_of(handle_))) return unexpected(IoError::last_os_error());
  return {};
}

// Fails at once instead of waiting, and the lock belongs to this handle.
Expected<void, IoError> File::try_lock_exclusive() {
  OVERLAPPED at{};  // offset 0
  // The whole file: 2^64 - 1 bytes from offset 0. A lock held elsewhere is ERROR_LOCK_VIOLATION.
  if (!LockFileEx(handle_of(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
    return unexpected(IoError::last_os_error());
  }
  return {};
}

// Replaces any existing file at the target path.
Expected<void, IoError> rename_replacing(const std::string& from, const std::string& to) {
  if (!MoveFileExW(utf8_to_wide(from).c_str(), utf8_to_wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return unexpected(IoError::last_os_error());
  }
  return {};
}

Expected<void, IoError> remove_file(const std::string& path) {
  if (!DeleteFileW(utf8_to_wide(path).c_str())) return unexpected(IoError::last_os_error());
  return {};
}

}  // namespace revaz::platform
