#include <csignal>

#include "platform/ctrl_c.h"
#include "platform/ctrl_c_state.h"
#include "platform/last_os_error.h"

namespace revaz::platform {

namespace {

struct sigaction g_previous;  // what SIGINT did before the watch

extern "C" void on_sigint(int) { g_ctrl_c_pressed.store(true); }

}  // namespace

Expected<CtrlCWatch, OsError> CtrlCWatch::install() {
  g_ctrl_c_pressed.store(false);
  struct sigaction action {};
  action.sa_handler = on_sigint;
  sigemptyset(&action.sa_mask);
  // Blocking calls interrupted by Ctrl+C carry on; the program polls the flag.
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGINT, &action, &g_previous) != 0) {
    return unexpected(last_os_error());
  }
  return CtrlCWatch();
}

CtrlCWatch::~CtrlCWatch() {
  if (!installed_) return;
  sigaction(SIGINT, &g_previous, nullptr);
}

}  // namespace revaz::platform
