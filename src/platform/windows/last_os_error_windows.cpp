#include <windows.h>

#include <string>

#include "platform/last_os_error.h"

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
    while (len > 0 && (buffer[len - 1] == L'\r' || buffer[len - 1] == L'\n')) --len;
    int n = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
    if (n > 0) {
      out.resize(static_cast<size_t>(n));
      WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(len), out.data(), n, nullptr, nullptr);
    }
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
