#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/lock_file.h"

namespace revaz::platform {

// flock rather than fcntl locks: an flock lock belongs to the open file, so a second open of the
// same file in this process conflicts with it (as on Windows), and closing some other descriptor
// of the file does not drop it.

Expected<LockFile, IoError> LockFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return unexpected(IoError::last_os_error());
  return LockFile(fd);
}

Expected<void, LockFile::LockError> LockFile::try_lock() {
  for (;;) {
    if (::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) return {};
    const int error = errno;
    if (error == EINTR) continue;
    const LockFailure failure = error == EWOULDBLOCK ? LockFailure::WouldBlock : LockFailure::Io;
    return unexpected(LockError{failure, IoError::from_os(error)});
  }
}

LockFile::LockFile(LockFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

LockFile::~LockFile() { close(); }

void LockFile::close() {
  if (handle_ != kInvalid) {
    ::close(static_cast<int>(handle_));
    handle_ = kInvalid;
  }
}

Expected<void, IoError> rename_replacing(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return unexpected(IoError::last_os_error());
  return {};
}

}  // namespace revaz::platform
