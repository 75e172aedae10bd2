// Runs one of the test-only programs built next to the test binaries and waits for it.
#pragma once

#include <string>
#include <vector>

namespace revaz::test {

// The path of a test tool in the build folder (with ".exe" where the build makes one).
std::string tool_path(const std::string& name);
// Runs the tool with the arguments through the system's command interpreter; returns true when
// it ended with status 0.
bool run_tool(const std::string& name, const std::vector<std::string>& args);

}  // namespace revaz::test
