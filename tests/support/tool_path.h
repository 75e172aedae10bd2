// Where the programs the tests run are built.
#pragma once

#include <string>

namespace revaz::test {

// The path of a built program in the build folder (with ".exe" where the build makes one).
std::string tool_path(const std::string& name);

}  // namespace revaz::test
