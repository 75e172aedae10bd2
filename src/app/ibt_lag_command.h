// The ibt-lag command: measures how far the simulator's .ibt writing lags the live session.
#pragma once

#include <optional>
#include <string>

#include "app/app_error.h"

namespace revaz::app {

AppResult run_ibt_lag(const std::optional<std::string>& dir, bool restart_each_lap);

}  // namespace revaz::app
