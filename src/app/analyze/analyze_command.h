// The analyze command: reads one finished .ibt file, cuts the player's driving into laps and
// writes a new, self-contained HTML report in the chosen language. Every message, errors included,
// is in that language; underlying system and format errors are not shown.
#pragma once

#include <optional>
#include <string>

#include "app/app_error.h"
#include "app/lang.h"

namespace revaz::app {

// The report goes to `output`, or beside the input with the extension "html". It is created only
// after the whole input has been analysed and never replaces a file; a report that cannot be
// written completely is removed again.
AppResult run_analyze(const std::string& file, const std::optional<std::string>& output, Lang lang);

}  // namespace revaz::app
