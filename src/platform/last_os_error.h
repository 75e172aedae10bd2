// The calling thread's last operating-system error as an OsError (HRESULT and system message).
// Take it right after the failing call, before any clean-up call can overwrite it.
#pragma once

#include "platform/os_error.h"

namespace revaz::platform {

// Windows: GetLastError as HRESULT_FROM_WIN32, with FormatMessageW's text (trailing line break
// trimmed). Linux: errno turned into the Win32 code of the same meaning where there is one
// (ENOENT is ERROR_FILE_NOT_FOUND, 0x80070002), with strerror's text; see last_os_error_linux.cpp.
OsError last_os_error();

}  // namespace revaz::platform
