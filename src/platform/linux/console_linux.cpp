/*
 * On Linux the console needs no set-up, and argv is copied as it stands, program name first.
 */
#include "platform/console.h"

namespace revaz::platform {

void init_console_utf8() {}

std::vector<std::string> command_line_utf8(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace revaz::platform
