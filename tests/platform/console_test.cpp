#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/test_data.h"

namespace revaz {
namespace {

using test::read_text;

std::string native(const std::string& path) { return test::utf8_of(test::fs_path(path).make_preferred()); }

// The program's console output is byte for byte the same on every system: UTF-8, and lines
// ended by a bare line feed (a C runtime in text mode would write "\r\n").
TEST(Console, OutputIsUtf8WithBareLineFeeds) {
  test::TempDir dir;
  const std::string out = native(dir.file("out.txt"));
  const std::string err = native(dir.file("err.txt"));
  const std::string tool = native(std::string(REVAZ_BINARY_DIR) + "/console_lines");
  // Quoting differs between the command interpreters (Windows' strips the first and last quote
  // of a line that starts with one), so the paths go unquoted.
  for (const std::string& path : {out, err, tool}) {
    if (path.find_first_of(" \t\"'&|<>()^;$`") != std::string::npos) {
      GTEST_SKIP() << "path needs quoting: " << path;
    }
  }
  const std::string command = tool + " >" + out + " 2>" + err;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(read_text(out), "uno\ndós ● ✔\n");
  EXPECT_EQ(read_text(err), "⚠ tres\n");
}

}  // namespace
}  // namespace revaz
