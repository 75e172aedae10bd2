/*
 * Always fails, returning a fixed text saying these messages do not exist here.
 */
#include "platform/simulator_broadcast.h"

namespace revaz::platform {

Expected<void, std::string> send_telemetry_restart() {
  return unexpected(std::string("los mensajes de iRacing no existen en este sistema"));
}

}  // namespace revaz::platform
