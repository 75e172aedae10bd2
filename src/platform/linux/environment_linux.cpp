/*
 * Linux environment access: getenv's bytes are returned unconverted, and getpid's id is cast to 32
 * bits.
 */
#include <unistd.h>

#include <cstdlib>

#include "platform/environment.h"

namespace revaz::platform {

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

uint32_t current_process_id() { return static_cast<uint32_t>(::getpid()); }

}  // namespace revaz::platform
