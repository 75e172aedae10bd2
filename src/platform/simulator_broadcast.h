// The simulator's broadcast window message, which every window of the desktop receives and the
// simulator acts on.
#pragma once

#include <string>

#include "platform/expected.h"

namespace revaz::platform {

// Asks the simulator to restart its telemetry file (closing the .ibt it is writing). The error is
// a text to show; on a system without the simulator's window messages it says so.
Expected<void, std::string> send_telemetry_restart();

}  // namespace revaz::platform
