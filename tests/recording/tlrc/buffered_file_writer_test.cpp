#include "recording/tlrc/buffered_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_data.h"

namespace revaz::recording {
namespace {

uint64_t size_on_disk(const std::string& path) { return std::filesystem::file_size(path); }

TEST(BufferedFileWriter, BuffersWhatFitsAndWritesLargeWritesStraightThrough) {
  test::TempDir dir;
  const std::string path = dir.file("out.bin");
  auto file = platform::File::create_new(path);
  ASSERT_TRUE(file);
  std::vector<uint8_t> expected;
  {
    BufferedFileWriter out(std::move(*file), 8);
    struct Step {
      size_t bytes;
      uint64_t on_disk;  // after the write
      size_t buffered;
    };
    const Step steps[] = {
        {3, 0, 3},    // fits
        {5, 0, 8},    // fills the buffer exactly
        {1, 8, 1},    // does not fit: the full buffer goes first
        {8, 17, 0},   // as large as the buffer: flushed, then written directly
        {20, 37, 0},  // larger: directly
        {7, 37, 7},
        {2, 44, 2},   // 7 + 2 > 8: flush, then buffered
    };
    uint8_t next = 0;
    for (const auto& s : steps) {
      std::vector<uint8_t> data(s.bytes);
      for (auto& b : data) b = next++;
      ASSERT_TRUE(out.write_all(data));
      expected.insert(expected.end(), data.begin(), data.end());
      EXPECT_EQ(size_on_disk(path), s.on_disk) << s.bytes;
      EXPECT_EQ(out.buffered(), s.buffered) << s.bytes;
    }
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(size_on_disk(path), 46u);
    ASSERT_TRUE(out.write_all(std::vector<uint8_t>{0xEE}));
    expected.push_back(0xEE);
    EXPECT_EQ(size_on_disk(path), 46u);
  }  // dropping hands over what is left
  EXPECT_EQ(test::read_file(path), expected);
}

TEST(BufferedFileWriter, NeverOverwritesAnExistingFile) {
  test::TempDir dir;
  const std::string path = dir.file("taken.tlrc");
  test::write_file(path, std::vector<uint8_t>{1, 2, 3});
  auto file = platform::File::create_new(path);
  ASSERT_FALSE(file);
  EXPECT_TRUE(file.error().already_exists());
  EXPECT_EQ(test::read_file(path), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace revaz::recording
