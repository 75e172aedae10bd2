// The process's console and command line, the same way on every system.
#pragma once

#include <string>
#include <vector>

namespace revaz::platform {

// Makes the console show UTF-8 output and keeps line ends as written (Windows: the console
// output code page, and standard output and error in binary mode, where the C runtime would
// otherwise write "\r\n" for "\n"; nothing to do elsewhere). Call once at start-up.
void init_console_utf8();

// The command-line arguments as UTF-8, program name first. On Windows they are read as wide
// strings (the narrow argv is in the ANSI code page and loses characters); elsewhere argv is
// taken as it is.
std::vector<std::string> command_line_utf8(int argc, char** argv);

}  // namespace revaz::platform
