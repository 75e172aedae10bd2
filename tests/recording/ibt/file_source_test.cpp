#include "recording/ibt/file_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "support/temp_dir.h"

namespace revaz::recording {
namespace {

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

FileSource open_source(const std::string& path) {
  auto file = platform::File::open_read(path);
  EXPECT_TRUE(file) << path;
  auto source = FileSource::make(std::move(*file), kIbtFormat);
  EXPECT_TRUE(source);
  return std::move(*source);
}

std::vector<uint8_t> bytes_of(const ByteBlock& block) { return {block.data(), block.data() + block.size()}; }

std::vector<uint8_t> range(const std::vector<uint8_t>& bytes, size_t from, size_t n) {
  return {bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(from + n)};
}

TEST(FileSource, BoundsOfATenByteFile) {
  test::TempDir dir;
  const auto path = dir.file("ten.bin");
  const auto content = random_bytes(10, 1);
  test::write_file(path, content);
  auto source = open_source(path);
  EXPECT_EQ(source.length(), 10u);

  auto empty = source.read_block(0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
  auto all = source.read_block(10);
  ASSERT_TRUE(all);
  EXPECT_EQ(bytes_of(*all), content);

  auto past = source.read_block(1);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().kind, RecordError::Kind::InvalidFormat);
  EXPECT_EQ(past.error().message(), "invalid ibt file: truncated or oversized block");
  EXPECT_EQ(source.offset(), 10u);
  auto empty_at_end = source.read_block(0);
  ASSERT_TRUE(empty_at_end);
  EXPECT_EQ(empty_at_end->size(), 0u);

  EXPECT_TRUE(source.seek(10));
  auto beyond = source.seek(11);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().message(), "invalid ibt file: offset exceeds file length");
  EXPECT_EQ(source.offset(), 10u);

  // A refused block leaves the position alone: the next block is the one that was asked for.
  ASSERT_TRUE(source.seek(4));
  EXPECT_FALSE(source.read_block(7));
  auto rest = source.read_block(6);
  ASSERT_TRUE(rest);
  EXPECT_EQ(bytes_of(*rest), range(content, 4, 6));
}

TEST(FileSource, LargestBlockIs64MiB) {
  test::TempDir dir;
  const auto path = dir.file("large.bin");
  test::write_file(path, std::vector<uint8_t>{1, 2, 3});
  std::filesystem::resize_file(std::filesystem::path(path), FileSource::kMaxBlock + 8);
  auto source = open_source(path);
  auto too_big = source.read_block(FileSource::kMaxBlock + 1);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().reason, "truncated or oversized block");
  EXPECT_EQ(source.offset(), 0u);
  auto largest = source.read_block(FileSource::kMaxBlock);
  ASSERT_TRUE(largest);
  ASSERT_EQ(largest->size(), FileSource::kMaxBlock);
  EXPECT_EQ(largest->data()[2], 3);
  EXPECT_EQ(largest->data()[FileSource::kMaxBlock - 1], 0);
  EXPECT_EQ(source.offset(), FileSource::kMaxBlock);
}

// Header-sized blocks, then records that keep crossing window borders: every block holds the
// file's bytes at its offset, and blocks are slices of shared windows, not copies.
TEST(FileSource, SequentialRecordsAcrossWindowBorders) {
  test::TempDir dir;
  const auto path = dir.file("records.bin");
  const auto content = random_bytes(3 << 20, 2);
  test::write_file(path, content);
  auto source = open_source(path);

  auto header = source.read_block(112);
  auto sub_header = source.read_block(32);
  ASSERT_TRUE(header && sub_header);
  EXPECT_EQ(bytes_of(*header), range(content, 0, 112));
  EXPECT_EQ(bytes_of(*sub_header), range(content, 112, 32));
  EXPECT_TRUE(header->shares_storage_with(*sub_header));

  std::vector<ByteBlock> kept;
  size_t offset = 144;
  size_t windows = 1;
  ByteBlock previous = *sub_header;
  while (offset + 1000 <= content.size()) {
    auto record = source.read_block(1000);
    ASSERT_TRUE(record) << offset;
    ASSERT_EQ(bytes_of(*record), range(content, offset, 1000)) << offset;
    if (!record->shares_storage_with(previous)) ++windows;
    previous = *record;
    kept.push_back(*record);
    offset += 1000;
  }
  EXPECT_EQ(source.offset(), offset);
  // 3 MiB in windows of 1 MiB, each starting with the unread tail of the one before.
  EXPECT_EQ(windows, 4u);
  // Blocks stay valid and unchanged after the source is gone.
  source = open_source(path);
  for (size_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(bytes_of(kept[i]), range(content, 144 + i * 1000, 1000)) << i;
  }
}

// Rewriting the file under the open source shows which seeks read again: a seek inside the
// window keeps serving the bytes read before; a seek back to the start reads the file afresh.
TEST(FileSource, SeeksInsideTheWindowNeedNoIo) {
  test::TempDir dir;
  const auto path = dir.file("seek.bin");
  const auto before = random_bytes(3 << 20, 3);
  const auto after = random_bytes(3 << 20, 4);
  test::write_file(path, before);
  auto source = open_source(path);

  ASSERT_TRUE(source.read_block(112));
  test::write_file(path, after);

  ASSERT_TRUE(source.seek(500'000));
  auto inside = source.read_block(100);
  ASSERT_TRUE(inside);
  EXPECT_EQ(bytes_of(*inside), range(before, 500'000, 100));

  ASSERT_TRUE(source.seek(FileSource::kWindowSize));  // the window's very end
  EXPECT_EQ(source.offset(), FileSource::kWindowSize);
  auto next = source.read_block(100);
  ASSERT_TRUE(next);
  EXPECT_EQ(bytes_of(*next), range(after, FileSource::kWindowSize, 100));

  ASSERT_TRUE(source.seek(0));
  auto again = source.read_block(112);
  ASSERT_TRUE(again);
  EXPECT_EQ(bytes_of(*again), range(after, 0, 112));

  ASSERT_TRUE(source.seek(2'500'000));  // beyond the window
  auto far = source.read_block(10);
  ASSERT_TRUE(far);
  EXPECT_EQ(bytes_of(*far), range(after, 2'500'000, 10));
}

// A file that shrinks under the source fails the read with an I/O error and changes nothing;
// once the bytes are back, the retry returns exactly the block that was asked for, not bytes
// shifted by the part the failed read consumed.
TEST(FileSource, ReadRetriedAfterTheFileShrankIsAligned) {
  test::TempDir dir;
  const auto path = dir.file("shrink.bin");
  const auto content = random_bytes((1 << 20) + 5000, 5);
  test::write_file(path, content);
  auto source = open_source(path);
  ASSERT_TRUE(source.seek(1 << 20));

  test::write_file(path, range(content, 0, (1 << 20) + 700));
  auto failed = source.read_block(1000);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, RecordError::Kind::Io);
  EXPECT_EQ(source.offset(), 1u << 20);

  test::write_file(path, content);
  auto retried = source.read_block(1000);
  ASSERT_TRUE(retried);
  EXPECT_EQ(bytes_of(*retried), range(content, 1 << 20, 1000));
  auto following = source.read_block(1000);
  ASSERT_TRUE(following);
  EXPECT_EQ(bytes_of(*following), range(content, (1 << 20) + 1000, 1000));
}

}  // namespace
}  // namespace revaz::recording
