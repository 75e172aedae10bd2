/*
 * Reports a Windows build when the test_sim tool's path ends in ".exe".
 */
#include "support/windows_build.h"

#include <string>

#include "support/tool_path.h"

namespace revaz::test {

bool is_windows_build() {
  const std::string tool = tool_path("test_sim");
  // A path of exactly ".exe" is too short and yields false.
  return tool.size() > 4 && tool.compare(tool.size() - 4, 4, ".exe") == 0;
}

}  // namespace revaz::test
