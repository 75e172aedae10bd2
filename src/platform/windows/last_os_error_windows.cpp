#include <windows.h>

#include <string>

#include "platform/last_os_error.h"
#include "platform/utf8.h"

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
    for (DWORD i = 0; i < len; ++i) {
      char32_t c = buffer[i];
      // Join surrogate pairs; a lone surrogate becomes U+FFFD.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && buffer[i + 1] >= 0xDC00 && buffer[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(buffer[i + 1]) - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      append_utf8(out, c);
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
