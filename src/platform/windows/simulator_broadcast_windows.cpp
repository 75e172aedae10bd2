#include <windows.h>

#include "platform/io_error.h"
#include "platform/simulator_broadcast.h"

namespace revaz::platform {

namespace {
// Low word: the simulator's telemetry command (10); high word: restart (2).
constexpr WPARAM kTelemetryRestart = 0x0002000A;
}  // namespace

Expected<void, std::string> send_telemetry_restart() {
  const UINT message = RegisterWindowMessageW(L"IRSDK_BROADCASTMSG");
  if (message == 0) return unexpected(std::string("RegisterWindowMessage fall\u00f3"));
  if (!SendNotifyMessageW(HWND_BROADCAST, message, kTelemetryRestart, 0)) {
    return unexpected(IoError::last_os_error().text());
  }
  return {};
}

}  // namespace revaz::platform
