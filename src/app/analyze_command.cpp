/*
 * Always fails with a fixed Spanish message saying analyze is not available yet.
 */
#include "app/analyze_command.h"

namespace revaz::app {

AppResult run_analyze(const std::string& /*file*/, const std::optional<std::string>& /*output*/, Lang /*lang*/) {
  return platform::unexpected(AppError("el comando analyze todavía no está disponible"));
}

}  // namespace revaz::app
