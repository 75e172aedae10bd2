#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/folder.h"
#include "platform/io_error.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/windows_build.h"

namespace revaz::platform {
namespace {

using test::fs_path;

namespace fs = std::filesystem;
using Kind = FolderEntry::Kind;
using Listing = std::vector<std::pair<std::string, Kind>>;

void touch(const std::string& path) {
  const uint8_t byte = 1;
  test::write_file(path, {&byte, 1});
}

// The listing's names and kinds, sorted by name (the system's order is its own).
Listing sorted(const std::vector<FolderEntry>& entries) {
  Listing listing;
  for (const auto& e : entries) listing.emplace_back(e.name, e.kind);
  std::sort(listing.begin(), listing.end());
  return listing;
}

TEST(ListFolder, GivesEachEntryOnceWithItsKind) {
  test::TempDir dir;
  const std::string folder = dir.file("telemetry");
  fs::create_directories(fs_path(folder + "/sub/deeper"));
  touch(folder + "/a.ibt");
  touch(folder + "/\xc3\xb1" "and\xc3\xba.IBT");
  touch(folder + "/sub/inside.ibt");  // not an entry of the folder itself
  fs::create_directories(fs_path(dir.file("elsewhere")));
  touch(dir.file("elsewhere/t.ibt"));

  Listing expected = {
      {"a.ibt", Kind::File},
      {"sub", Kind::Folder},
      {"\xc3\xb1" "and\xc3\xba.IBT", Kind::File},
  };
  // A link is a link whatever it points to, even nothing.
  if (!test::is_windows_build()) {
    fs::create_directory_symlink(fs_path(dir.file("elsewhere")), fs_path(folder + "/to-folder"));
    fs::create_symlink(fs_path(dir.file("elsewhere/t.ibt")), fs_path(folder + "/to-file.ibt"));
    fs::create_symlink(fs_path(dir.file("nothing")), fs_path(folder + "/dangling"));
    expected.insert(expected.end(),
                    {{"to-folder", Kind::Link}, {"to-file.ibt", Kind::Link}, {"dangling", Kind::Link}});
    std::sort(expected.begin(), expected.end());
  }

  auto entries = list_folder(folder);
  ASSERT_TRUE(entries) << entries.error().text();
  EXPECT_EQ(sorted(*entries), expected);

  // A trailing separator names the same folder.
  auto again = list_folder(folder + "/");
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(sorted(*again), expected);

  auto empty = list_folder(folder + "/sub/deeper");
  ASSERT_TRUE(empty) << empty.error().text();
  EXPECT_TRUE(empty->empty());
}

TEST(ListFolder, AFolderThatCannotBeListedIsAnError) {
  test::TempDir dir;
  touch(dir.file("file.ibt"));
  for (const std::string& missing : {dir.file("missing"), dir.file("missing/deeper")}) {
    auto entries = list_folder(missing);
    ASSERT_FALSE(entries) << missing;
    EXPECT_EQ(entries.error().kind(), IoErrorKind::NotFound) << missing << ": " << entries.error().text();
    EXPECT_TRUE(entries.error().not_found()) << missing;
  }
  auto file = list_folder(dir.file("file.ibt"));
  ASSERT_FALSE(file);
  EXPECT_NE(file.error().code, 0);
}

// The simulator creates and deletes telemetry files while the folder is being watched or
// walked: a file that goes away between being named and being looked at is simply not
// listed, and never makes the whole listing fail.
TEST(ListFolder, FilesRemovedWhileTheFolderIsListedDoNotFailTheListing) {
  test::TempDir dir;
  const std::string folder = dir.file("telemetry");
  fs::create_directories(fs_path(folder));
  touch(folder + "/kept.ibt");
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    for (int round = 0; !stop.load(); ++round) {
      const std::string name = folder + "/churn" + std::to_string(round % 64) + ".ibt";
      touch(name);
      std::error_code ignored;
      fs::remove(fs_path(name), ignored);
    }
  });
  int failures = 0;
  std::string first_failure;
  // The race needs many passes to show: as many as fit in under half a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < deadline) {
    auto entries = list_folder(folder);
    if (!entries) {
      if (failures++ == 0) first_failure = entries.error().text();
      continue;
    }
    EXPECT_TRUE(std::any_of(entries->begin(), entries->end(), [](const FolderEntry& e) { return e.name == "kept.ibt"; }));
  }
  stop = true;
  churn.join();
  EXPECT_EQ(failures, 0) << first_failure;
}

}  // namespace
}  // namespace revaz::platform
