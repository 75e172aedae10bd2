/*
 * Provides an ibt-lag entry that ignores both arguments and always returns an error.
 */
#include "app/ibt_lag_command.h"

namespace revaz::app {

AppResult run_ibt_lag(const std::optional<std::string>& /*dir*/, bool /*restart_each_lap*/) {
  return platform::unexpected(AppError("el comando ibt-lag todavía no está disponible"));
}

}  // namespace revaz::app
