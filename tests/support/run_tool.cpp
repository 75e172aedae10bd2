#include "support/run_tool.h"

#include <cstdlib>
#include <filesystem>

namespace revaz::test {

std::string tool_path(const std::string& name) {
  const std::string base = std::string(REVAZ_BINARY_DIR) + "/" + name;
  const std::string exe = base + ".exe";
  return std::filesystem::exists(std::filesystem::path(exe)) ? exe : base;
}

bool run_tool(const std::string& name, const std::vector<std::string>& args) {
  const std::string program = tool_path(name);
  std::string command = "\"" + program + "\"";
  for (const auto& arg : args) {
    command += " \"";
    command += arg;
    command += "\"";
  }
  // cmd.exe drops the first and the last quote of a line that starts with one; an outer pair of
  // quotes keeps the quoted program name intact.
  const bool windows_program = program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
  if (windows_program) command = "\"" + command + "\"";
  return std::system(command.c_str()) == 0;
}

}  // namespace revaz::test
