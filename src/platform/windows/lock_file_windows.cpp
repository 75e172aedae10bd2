/*
 * LockFile owns one Win32 handle to a lock file and takes a whole-file exclusive lock on it
 * without waiting. The handle, and with it the lock, is given up on close, on destruction and when
 * another LockFile is moved in; moves leave the source empty so that only one object closes a
 * handle.
 */
#include <windows.h>

#include "platform/lock_file.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

namespace {
HANDLE handle_of(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

Expected<LockFile, IoError> LockFile::open(const std::string& path) {
  const std::wstring wide = utf8_to_wide(path);
  // OPEN_ALWAYS creates the file when it is missing, and full sharing lets other processes open it
  // while it is held.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return unexpected(IoError::last_os_error());
  return LockFile(reinterpret_cast<intptr_t>(h));
}

Expected<void, LockFile::LockError> LockFile::try_lock() {
  OVERLAPPED at{};  // offset 0
  // The whole file: 2^64 - 1 bytes from offset 0.
  if (LockFileEx(handle_of(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
    return {};
  }
  const DWORD error = GetLastError();
  // Only a lock held elsewhere counts as WouldBlock; every other failure is Io, and both carry the
  // system's message.
  const LockFailure failure = error == ERROR_LOCK_VIOLATION ? LockFailure::WouldBlock : LockFailure::Io;
  return unexpected(LockError{failure, IoError::from_os(static_cast<int>(error))});
}

LockFile::LockFile(LockFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    // Any handle already owned is closed first, so the lock it held is given up.
    close();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

LockFile::~LockFile() { close(); }

void LockFile::close() {
  if (handle_ != kInvalid) {
    CloseHandle(handle_of(handle_));
    handle_ = kInvalid;
  }
}

Expected<void, IoError> rename_replacing(const std::string& from, const std::string& to) {
  if (!MoveFileExW(utf8_to_wide(from).c_str(), utf8_to_wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return unexpected(IoError::last_os_error());
  }
  return {};
}

}  // namespace revaz::platform
