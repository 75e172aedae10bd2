#include <cerrno>
#include <cstring>

#include "platform/last_os_error.h"

namespace revaz::platform {

namespace {

// errno values that have a Win32 code of the same meaning, so callers can test for "not found"
// the same way on both systems. The code becomes an HRESULT as HRESULT_FROM_WIN32 does.
uint32_t win32_code_for(int err) {
  switch (err) {
    case ENOENT: return 2;          // ERROR_FILE_NOT_FOUND
    case EMFILE:
    case ENFILE: return 4;          // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM: return 5;           // ERROR_ACCESS_DENIED
    case ENOMEM: return 8;          // ERROR_NOT_ENOUGH_MEMORY
    case EINVAL: return 87;         // ERROR_INVALID_PARAMETER
    case ENOSPC: return 112;        // ERROR_DISK_FULL
    case EBUSY: return 170;         // ERROR_BUSY
    case EEXIST: return 183;        // ERROR_ALREADY_EXISTS (what creating a named object reports)
    case ENAMETOOLONG: return 206;  // ERROR_FILENAME_EXCED_RANGE
    default: return 0;
  }
}

}  // namespace

// Any other errno becomes a customer-defined failure HRESULT, 0xA0000000 + errno, so that it is
// never mistaken for a Win32 code that means something else; its text is strerror's.
OsError last_os_error() {
  int err = errno;
  char buf[256];
  // GNU strerror_r returns the message, which may or may not be in buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  uint32_t win32 = win32_code_for(err);
  uint32_t code = win32 != 0 ? OsError::hresult_from_win32(win32)
                             : 0xA0000000u | (static_cast<uint32_t>(err) & 0xFFFFu);
  return OsError{code, text ? text : ""};
}

}  // namespace revaz::platform
