#include "platform/ctrl_c.h"

#include "platform/ctrl_c_state.h"

namespace revaz::platform {

std::atomic<bool> g_ctrl_c_pressed{false};

std::shared_ptr<std::atomic<bool>> CtrlCWatch::flag() const {
  // Owns nothing: the flag is static, so no handler can outlive it.
  return std::shared_ptr<std::atomic<bool>>(std::shared_ptr<void>(), &g_ctrl_c_pressed);
}

}  // namespace revaz::platform
