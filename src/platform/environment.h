// The process's environment and identity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace revaz::platform {

// The variable's value as UTF-8, or none when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

// The current process's id.
uint32_t current_process_id();

}  // namespace revaz::platform
