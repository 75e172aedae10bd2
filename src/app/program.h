// The whole program behind main: parses the command line, runs the chosen command and turns its
// result into the exit status.
#pragma once

#include <string>
#include <vector>

namespace revaz::app {

// Exit statuses: 0 success, help or version; 1 a command failed (its error printed on standard
// error); 2 a usage error or an empty command line.
int run_program(const std::vector<std::string>& args);

}  // namespace revaz::app
