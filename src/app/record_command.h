// The record command: waits for the simulator and records each session until Ctrl+C.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_error.h"

namespace revaz::app {

AppResult run_record(const std::string& out, uint32_t hz);

}  // namespace revaz::app
