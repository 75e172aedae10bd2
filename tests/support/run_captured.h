// Runs a built program (tool_path in tool_path.h) with arguments and captures its standard output,
// standard error and exit status, the same way on Linux and on Windows (also under Wine): through
// the system's command shell, with both streams redirected to temporary files.
#pragma once

#include <string>
#include <vector>

namespace revaz::test {

struct CapturedRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The program's path must consist of letters, digits and / \ : . _ - only. Arguments are passed
// in double quotes, which both shells leave alone as long as an argument holds none of " $ ` %
// or a line break and does not end in a backslash. Anything else is a test fault and throws.
// A program killed by a signal reports the signal number as its status.
CapturedRun run_captured(const std::string& program, const std::vector<std::string>& args);

}  // namespace revaz::test
