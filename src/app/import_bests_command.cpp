/*
 * Provides an import-bests entry that ignores both arguments and always returns an error.
 */
#include "app/import_bests_command.h"

namespace revaz::app {

AppResult run_import_bests(const std::string& /*folder*/, const std::optional<std::string>& /*data_dir*/) {
  return platform::unexpected(AppError("el comando import-bests todavía no está disponible"));
}

}  // namespace revaz::app
