// The record command: waits for the simulator and records each session until Ctrl+C.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_error.h"

namespace revaz::app {

// Records into the folder `out` (created when missing) at `hz` samples per second, one file per
// session identity and layout, until Ctrl+C; then finishes the open recording and prints
// "Listo.". A failure of the live source finishes the open recording before it is returned.
AppResult run_record(const std::string& out, uint32_t hz);

}  // namespace revaz::app
