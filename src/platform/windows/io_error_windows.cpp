/*
 * Maps Win32 error codes to IoError kinds and messages, the message text coming from
 * FormatMessageW in the system's default language and converted to UTF-8.
 */
#include <windows.h>

#include <string>

#include "platform/io_error.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

IoErrorKind IoError::kind() const {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return IoErrorKind::NotFound;
    case ERROR_ACCESS_DENIED: return IoErrorKind::PermissionDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return IoErrorKind::AlreadyExists;
    case ERROR_LOCK_VIOLATION: return IoErrorKind::WouldBlock;
    case ERROR_INVALID_PARAMETER: return IoErrorKind::InvalidInput;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return IoErrorKind::StorageFull;
    // Codes not listed above, including unknown ones, fall in Other.
    default: return IoErrorKind::Other;
  }
}

IoError IoError::from_os(int code) {
  wchar_t buf[2048];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 0, buf, sizeof buf / sizeof buf[0], nullptr);
  // When the system has no text, the message reads "OS Error N (FormatMessageW() returned error
  // M)" with both codes.
  if (length == 0) {
    std::string text = "OS Error ";
    text += std::to_string(code);
    text += " (FormatMessageW() returned error ";
    text += std::to_string(GetLastError());
    text += ')';
    return IoError{code, std::move(text)};
  }
  // System messages end in a line break ("...\r\n"), which has no place inside "(os error N)".
  std::wstring_view message(buf, length);
  while (!message.empty() && std::wstring_view(L"\r\n\t ").find(message.back()) != message.npos) {
    message.remove_suffix(1);
  }
  return IoError{code, wide_to_utf8(message)};
}

// Reads GetLastError, so it must come right after the failing call.
IoError IoError::last_os_error() { return from_os(static_cast<int>(GetLastError())); }

}  // namespace revaz::platform
