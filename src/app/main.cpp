// Process entry: UTF-8 console and arguments, then the program.
#include "app/program.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  revaz::platform::init_console_utf8();
  return revaz::app::run_program(revaz::platform::command_line_utf8(argc, argv));
}
