// The import-bests command: fills the bests store from the .ibt files of a folder tree.
#pragma once

#include <optional>
#include <string>

#include "app/app_error.h"

namespace revaz::app {

AppResult run_import_bests(const std::string& folder, const std::optional<std::string>& data_dir);

}  // namespace revaz::app
