// The analyze command: writes an offline HTML report of an .ibt session.
#pragma once

#include <optional>
#include <string>

#include "app/app_error.h"
#include "app/lang.h"

namespace revaz::app {

AppResult run_analyze(const std::string& file, const std::optional<std::string>& output, Lang lang);

}  // namespace revaz::app
