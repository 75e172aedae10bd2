// The static flag behind CtrlCWatch, shared by its system-specific halves.
#pragma once

#include <atomic>

namespace revaz::platform {

// Lock-free, so that a signal handler may set it.
extern std::atomic<bool> g_ctrl_c_pressed;
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace revaz::platform
