/*
 * Checks that create_folders makes every missing level of a UTF-8 path, succeeds when the folder
 * already exists or the path ends in a separator, and fails with a nonzero code when a file stands
 * where a folder should be, reporting already_exists when the file is the path itself.
 */
#include "platform/folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace revaz::platform {
namespace {

using test::fs_path;

TEST(CreateFolders, MakesEveryMissingParentAndAcceptsWhatExists) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::string path;
  };
  // The order matters: the second case repeats the first so that the folder is already there, and
  // "a" was made by the first case.
  const Case cases[] = {
      {"three levels", dir.file("a/b/c")},
      {"again: already there", dir.file("a/b/c")},
      {"a parent that exists", dir.file("a/d")},
      {"a trailing separator", dir.file("e/f/")},
      {"non-ASCII names", dir.file("carpeta \xc3\xb1/\xe2\x96\xa0 grabaciones")},
      {"a folder that was there before", dir.file("a")},
  };
  for (const auto& c : cases) {
    auto made = create_folders(c.path);
    ASSERT_TRUE(made) << c.what << ": " << made.error().text();
    EXPECT_TRUE(std::filesystem::is_directory(fs_path(c.path))) << c.what;
  }
  // Files can be created inside, by the same UTF-8 path.
  auto file = File::create_new(dir.file("carpeta \xc3\xb1/\xe2\x96\xa0 grabaciones/x.tlrc"));
  EXPECT_TRUE(file) << file.error().text();
}

TEST(CreateFolders, AFileInTheWayIsAnError) {
  test::TempDir dir;
  {
    auto file = File::create_new(dir.file("taken"));
    ASSERT_TRUE(file);
  }
  // Both the file's own path and a path below it must fail.
  for (const std::string& path : {dir.file("taken"), dir.file("taken/below")}) {
    auto made = create_folders(path);
    ASSERT_FALSE(made) << path;
    EXPECT_NE(made.error().code, 0) << path;
  }
  // The system's own word for a file where the folder should be.
  auto made = create_folders(dir.file("taken"));
  ASSERT_FALSE(made);
  EXPECT_TRUE(made.error().already_exists()) << made.error().text();
}

}  // namespace
}  // namespace revaz::platform
