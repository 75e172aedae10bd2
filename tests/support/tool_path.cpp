/*
 * Finds a built test program in the build folder, using the ".exe" name when that file exists and
 * the bare name otherwise.
 */
#include "support/tool_path.h"

#include <filesystem>

namespace revaz::test {

std::string tool_path(const std::string& name) {
  const std::string base = std::string(REVAZ_BINARY_DIR) + "/" + name;
  const std::string exe = base + ".exe";
  return std::filesystem::exists(std::filesystem::path(exe)) ? exe : base;
}

}  // namespace revaz::test
