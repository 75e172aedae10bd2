/*
 * Gives run_record a result that is always an error with a fixed message.
 */
#include "app/record_command.h"

namespace revaz::app {

AppResult run_record(const std::string& /*out*/, uint32_t /*hz*/) {
  return platform::unexpected(AppError("el comando record todavía no está disponible"));
}

}  // namespace revaz::app
