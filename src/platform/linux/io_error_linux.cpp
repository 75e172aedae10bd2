#include <cerrno>
#include <cstring>

#include "platform/io_error.h"

namespace revaz::platform {

bool IoError::not_found() const { return code == ENOENT; }
bool IoError::already_exists() const { return code == EEXIST; }

IoError IoError::from_os(int code) {
  char buf[256];
  // GNU strerror_r returns the message, which may or may not be in buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  return IoError{code, text ? text : ""};
}

IoError IoError::last_os_error() { return from_os(errno); }

}  // namespace revaz::platform
