// Sets the console up as the program does, then writes known lines to standard output and
// standard error, for the console tests.
#include <cstdio>

#include "platform/console.h"

int main() {
  revaz::platform::init_console_utf8();
  std::fputs("uno\ndós ● ✔\n", stdout);
  std::fputs("⚠ tres\n", stderr);
  return 0;
}
