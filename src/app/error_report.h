// The text the program prints on standard error when a command fails.
#pragma once

#include <string>

#include "app/app_error.h"

namespace revaz::app {

// "Error: {message}", then, when there are causes, an empty line, "Caused by:" and one line per
// cause: indented by four spaces when alone, numbered from 0 in a five-character field
// otherwise; a cause of several lines continues under its first line. Ends with a line end.
std::string error_report(const AppError& error);

}  // namespace revaz::app
