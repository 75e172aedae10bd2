/*
 * Turns errno values into IoError: from_os keeps the code with the C library's text for it,
 * last_os_error reads the current errno, and kind sorts codes into the portable IoErrorKind
 * groups.
 */
#include <cerrno>
#include <cstring>

#include "platform/io_error.h"

namespace revaz::platform {

IoErrorKind IoError::kind() const {
  switch (code) {
    case ENOENT: return IoErrorKind::NotFound;
    case EACCES:
    case EPERM: return IoErrorKind::PermissionDenied;
    case EEXIST: return IoErrorKind::AlreadyExists;
    case EWOULDBLOCK: return IoErrorKind::WouldBlock;
    case EINVAL: return IoErrorKind::InvalidInput;
    case ENOSPC:
    case EDQUOT: return IoErrorKind::StorageFull;
    case EINTR: return IoErrorKind::Interrupted;
    // Any code not listed above, such as EBADF, is Other.
    default: return IoErrorKind::Other;
  }
}

IoError IoError::from_os(int code) {
  char buf[256];
  // GNU strerror_r returns the message, which may or may not be in buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  // A null text pointer becomes an empty message.
  return IoError{code, text ? text : ""};
}

IoError IoError::last_os_error() { return from_os(errno); }

}  // namespace revaz::platform
