// OsError: a failure reported by the operating system, as a 32-bit HRESULT code and the system's
// message for it. Shown as "message (0x80070002)", or the code alone (0x80070002) when there is
// no message.
#pragma once

#include <cstdint>
#include <string>

namespace revaz::platform {

struct OsError {
  uint32_t code = 0;     // HRESULT; Win32 codes are carried as 0x8007xxxx
  std::string message;   // the system's text for the code, trailing line breaks trimmed; may be empty

  // "{message} (0x{code:08X})", or "0x{code:08X}" when there is no message.
  std::string text() const;
  // Developer's view: Error { code: HRESULT(0x80070002), message: "..." }
  std::string debug() const;

  // The HRESULT for a Win32 error code (HRESULT_FROM_WIN32).
  static constexpr uint32_t hresult_from_win32(uint32_t win32) {
    return (win32 == 0 || (win32 & 0x80000000u) != 0) ? win32 : ((win32 & 0xFFFFu) | 0x80070000u);
  }
};

// Win32 codes the rest of the system tests for.
inline constexpr uint32_t kWin32FileNotFound = 2;
inline constexpr uint32_t kWin32AccessDenied = 5;
inline constexpr uint32_t kWin32FileExists = 80;

}  // namespace revaz::platform
