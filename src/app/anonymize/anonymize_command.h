// The anonymize command: copies a .tlrc recording into a new one in which every session-info text
// is rewritten so that the people in the session can no longer be identified; layouts and frames
// are passed on unchanged.
#pragma once

#include <string>

#include "app/app_error.h"

namespace revaz::app {

// Refuses an output path that exists, before anything is opened; the output is created new, so a
// file that appears meanwhile is never emptied either.
AppResult run_anonymize(const std::string& input, const std::string& output);

}  // namespace revaz::app
