#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

void init_console_utf8() {
  SetConsoleOutputCP(CP_UTF8);
  // The C runtime's text mode would turn every "\n" into "\r\n"; output is written with line
  // feeds only, byte for byte the same as on other systems, and the console takes a bare line
  // feed as a new line.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> command_line_utf8(int argc, char** argv) {
  std::vector<std::string> args;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    args.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(wide_to_utf8(wide[i]));
    LocalFree(wide);
    return args;
  }
  // Not expected to happen; the narrow arguments are still better than none.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace revaz::platform
