// Ctrl+C for a console program that wants to end in its own time: while a CtrlCWatch is alive,
// Ctrl+C (SIGINT on Linux, the console's CTRL_C_EVENT on Windows) only sets its flag; the
// program goes on and decides itself when to stop. Destroying the watch gives Ctrl+C back its
// previous behaviour.
//
// The flag lives in static storage and the handler touches nothing else: Windows runs console
// handlers on a thread of its own, which may still be running after the watch is gone, and a
// signal may arrive on any thread.
#pragma once

#include <atomic>
#include <memory>

#include "platform/expected.h"
#include "platform/os_error.h"

namespace revaz::platform {

class CtrlCWatch {
 public:
  // Clears the flag and installs the handler. One watch at a time.
  static Expected<CtrlCWatch, OsError> install();

  CtrlCWatch(CtrlCWatch&& other) noexcept : installed_(other.installed_) { other.installed_ = false; }
  CtrlCWatch& operator=(CtrlCWatch&&) = delete;
  CtrlCWatch(const CtrlCWatch&) = delete;
  CtrlCWatch& operator=(const CtrlCWatch&) = delete;
  ~CtrlCWatch();

  // True once Ctrl+C was pressed; shared with whoever polls it. Never cleared while the watch lives.
  std::shared_ptr<std::atomic<bool>> flag() const;

 private:
  CtrlCWatch() : installed_(true) {}
  bool installed_;
};

}  // namespace revaz::platform
