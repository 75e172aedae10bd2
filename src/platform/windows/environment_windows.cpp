/*
 * Reads environment variables through the wide Windows API, converting names and values between
 * UTF-8 and UTF-16, and reports the process id.
 */
#include <windows.h>

#include <vector>

#include "platform/environment.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

std::optional<std::string> environment_variable(const std::string& name) {
  const std::wstring wide_name = utf8_to_wide(name);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    // Cleared first so that a zero length can tell an unset variable from one set to an empty
    // value.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set, but empty
    }
    if (length < buffer.size()) return wide_to_utf8(std::wstring_view(buffer.data(), length));
    // Example: a 300-character value first returns 301 against 256 slots; the retry with 301 slots
    // returns 300, which fits.
    buffer.resize(length);  // the size asked for includes the terminating zero
  }
}

uint32_t current_process_id() { return static_cast<uint32_t>(GetCurrentProcessId()); }

}  // namespace revaz::platform
