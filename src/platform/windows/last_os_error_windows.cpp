#include <windows.h>

#include <string>

#include "platform/last_os_error.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

namespace {

// The system's text for a Win32 code, in UTF-8, without the trailing CR LF that FormatMessageW
// puts at the end; empty when the system has no text for it.
std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD len = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string out;
  if (len != 0 && buffer != nullptr) {
    std::wstring_view message(buffer, len);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n')) message.remove_suffix(1);
    out = wide_to_utf8(message);
  }
  if (buffer != nullptr) LocalFree(buffer);
  return out;
}

}  // namespace

OsError last_os_error() {
  DWORD code = GetLastError();
  return OsError{OsError::hresult_from_win32(code), system_message(code)};
}

}  // namespace revaz::platform
