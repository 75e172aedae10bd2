/*
 * Always fails the anonymize command with a not-yet-available message, ignoring both paths.
 */
#include "app/anonymize_command.h"

namespace revaz::app {

AppResult run_anonymize(const std::string& /*input*/, const std::string& /*output*/) {
  return platform::unexpected(AppError("el comando anonymize todavía no está disponible"));
}

}  // namespace revaz::app
