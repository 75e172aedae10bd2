#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file.h"

namespace revaz::platform {

namespace {
int fd_of(intptr_t handle) { return static_cast<int>(handle); }
}  // namespace

Expected<File, IoError> File::open_read(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return unexpected(IoError::last_os_error());
  File file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return unexpected(IoError::last_os_error());
  if (S_ISDIR(st.st_mode)) return unexpected(IoError::from_os(EISDIR));
  if (!S_ISREG(st.st_mode)) return unexpected(not_a_regular_file());
  // Reads of a regular file never wait, so the flag changes nothing; it is cleared all the same.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return unexpected(IoError::last_os_error());
  return file;
}

Expected<File, IoError> File::create_new(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return unexpected(IoError::last_os_error());
  return File(fd);
}

Expected<File, IoError> File::open_or_create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return unexpected(IoError::last_os_error());
  return File(fd);
}

void File::close() {
  if (handle_ != kInvalid) {
    ::close(fd_of(handle_));
    handle_ = kInvalid;
  }
}

Expected<void, IoError> File::close_checked() {
  if (handle_ == kInvalid) return {};
  const int fd = fd_of(handle_);
  handle_ = kInvalid;
  // Retrying close after EINTR could close a descriptor another thread has just been given.
  if (::close(fd) != 0 && errno != EINTR) return unexpected(IoError::last_os_error());
  return {};
}

Expected<size_t, IoError> File::read(std::span<uint8_t> out) {
  for (;;) {
    ssize_t n = ::read(fd_of(handle_), out.data(), out.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return unexpected(IoError::last_os_error());
  }
}

Expected<size_t, IoError> File::read_at(uint64_t offset, std::span<uint8_t> out) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return unexpected(IoError::from_os(EINVAL));
  for (;;) {
    ssize_t n = ::pread(fd_of(handle_), out.data(), out.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return unexpected(IoError::last_os_error());
  }
}

Expected<void, IoError> File::write_all(std::span<const uint8_t> data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd_of(handle_), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(IoError::last_os_error());
    }
    data = data.subspan(static_cast<size_t>(n));
  }
  return {};
}

Expected<void, IoError> File::seek(uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return unexpected(IoError::from_os(EINVAL));
  if (::lseek(fd_of(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return unexpected(IoError::last_os_error());
  }
  return {};
}

Expected<uint64_t, IoError> File::size() const {
  struct stat st {};
  if (::fstat(fd_of(handle_), &st) != 0) return unexpected(IoError::last_os_error());
  return static_cast<uint64_t>(st.st_size);
}

Expected<void, IoError> File::sync() {
  if (::fsync(fd_of(handle_)) != 0) return unexpected(IoError::last_os_error());
  return {};
}

// flock rather than fcntl locks: an flock lock belongs to the open file, so a second open of the
// same file in this process conflicts with it (as on Windows), and closing some other descriptor
// of the file does not drop it.
Expected<void, IoError> File::try_lock_exclusive() {
  for (;;) {
    if (::flock(fd_of(handle_), LOCK_EX | LOCK_NB) == 0) return {};
    if (errno != EINTR) return unexpected(IoError::last_os_error());
  }
}

Expected<void, IoError> rename_replacing(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return unexpected(IoError::last_os_error());
  return {};
}

Expected<void, IoError> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return unexpected(IoError::last_os_error());
  return {};
}

}  // namespace revaz::platform
