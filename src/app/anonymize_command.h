// The anonymize command: copies a recording with fictitious names, teams and IDs.
#pragma once

#include <string>

#include "app/app_error.h"

namespace revaz::app {

AppResult run_anonymize(const std::string& input, const std::string& output);

}  // namespace revaz::app
