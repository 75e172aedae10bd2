#include <windows.h>

#include "platform/ctrl_c.h"
#include "platform/ctrl_c_state.h"
#include "platform/last_os_error.h"

namespace revaz::platform {

namespace {

// Runs on a thread the system creates for the console event; touches only static storage.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;  // others go on to the default handler
  g_ctrl_c_pressed.store(true);
  return TRUE;
}

}  // namespace

Expected<CtrlCWatch, OsError> CtrlCWatch::install() {
  g_ctrl_c_pressed.store(false);
  if (!SetConsoleCtrlHandler(on_console_event, TRUE)) {
    return unexpected(last_os_error());
  }
  return CtrlCWatch();
}

CtrlCWatch::~CtrlCWatch() {
  if (!installed_) return;
  SetConsoleCtrlHandler(on_console_event, FALSE);
}

}  // namespace revaz::platform
