/*
 * Checks the File wrapper against real files in a temporary folder and a telemetry fixture: how
 * handles share access with other writers and deleters, that size comes from the handle, that
 * create_new never replaces anything, how missing paths are classified, the exact and positional
 * reads, a write-sync-seek round trip, refusal of anything but a regular file, and how IoError
 * text is built. Each test opens its own handles, and most report failures through the error's
 * text().
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug_text.h"
#include "support/named_pipe.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace revaz {
namespace {

using test::fs_path;

using platform::File;
using platform::IoError;

const char* const kFixture = "spielberg-short.ibt";

// Views the string's bytes without copying, so the string must outlive the span.
std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Reads in 64 KiB pieces until a read returns zero; a failed read is recorded as a test failure
// and the bytes gathered so far are returned.
std::vector<uint8_t> read_all(File& file) {
  std::vector<uint8_t> all;
  uint8_t buf[65536];
  for (;;) {
    auto n = file.read(buf);
    if (!n) ADD_FAILURE() << n.error().text();
    if (!n || *n == 0) return all;
    all.insert(all.end(), buf, buf + *n);
  }
}

// The simulator may still write, replace or delete a telemetry file while we read it: our
// handle must not stand in its way.
TEST(File, OpenReadLetsOthersReadWriteAndDelete) {
  test::TempDir dir;
  const std::string path = dir.file("telemetry.ibt");
  const auto fixture = test::read_data(kFixture);
  test::write_file(path, fixture);

  auto file = File::open_read(path);
  ASSERT_TRUE(file) << file.error().text();
  auto second = File::open_read(path);
  EXPECT_TRUE(second) << second.error().text();

  test::append_file(path, bytes_of("tail"));  // throws if a writer cannot open it
  auto size = file->size();
  ASSERT_TRUE(size) << size.error().text();
  EXPECT_EQ(*size, fixture.size() + 4) << "size() must ask the handle, which sees the growth";

  std::error_code error;
  // Removing the file must succeed while two handles are still open.
  EXPECT_TRUE(std::filesystem::remove(fs_path(path), error))
      << "delete while open: " << error.message();

  std::vector<uint8_t> head(256);
  // After the delete the open handle still reads the fixture's first 256 bytes, so the fixture
  // must be at least that long.
  auto read = file->read_exact(head);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_TRUE(std::equal(head.begin(), head.end(), fixture.begin()));
}

TEST(File, SizeFollowsGrowthThroughTheHandle) {
  test::TempDir dir;
  const std::string path = dir.file("growing.ibt");
  auto writer = File::create_new(path);
  ASSERT_TRUE(writer) << writer.error().text();
  auto reader = File::open_read(path);
  ASSERT_TRUE(reader) << reader.error().text();

  uint64_t expected = 0;
  // The expected size goes 0, 10, 15 and then 70015; the empty chunk checks that writing nothing
  // leaves the size alone.
  const std::string chunks[] = {"", "0123456789", "abcde", std::string(70000, 'x')};
  for (const std::string& chunk : chunks) {
    ASSERT_TRUE(writer->write_all(bytes_of(chunk)));
    expected += chunk.size();
    auto size = reader->size();
    ASSERT_TRUE(size) << size.error().text();
    EXPECT_EQ(*size, expected);
  }
}

TEST(File, CreateNewNeverReplacesAFile) {
  test::TempDir dir;
  const std::string path = dir.file("report.html");
  test::write_file(path, bytes_of("keep me"));

  auto created = File::create_new(path);
  ASSERT_FALSE(created);
  // An existing file is reported as already_exists with a nonzero OS code, never as not_found, and
  // its contents stay as they were.
  EXPECT_TRUE(created.error().already_exists()) << created.error().text();
  EXPECT_FALSE(created.error().not_found());
  EXPECT_NE(created.error().code, 0);
  const auto kept = test::read_file(path);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
}

TEST(File, MissingFilesAndFoldersAreNotFound) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::string path;
    bool create;
  };
  // A missing parent folder counts as not found, for opening and for creating alike.
  const Case cases[] = {
      {"open a missing file", dir.file("missing.ibt"), false},
      {"open in a missing folder", dir.file("no-folder/missing.ibt"), false},
      {"create in a missing folder", dir.file("no-folder/new.tlrc"), true},
  };
  for (const auto& c : cases) {
    auto file = c.create ? File::create_new(c.path) : File::open_read(c.path);
    ASSERT_FALSE(file) << c.what;
    EXPECT_TRUE(file.error().not_found()) << c.what << ": " << file.error().text();
    EXPECT_FALSE(file.error().already_exists()) << c.what;
  }
}

TEST(File, ReadExactFailsWhenTheFileEndsFirst) {
  test::TempDir dir;
  const std::string path = dir.file("short.bin");
  test::write_file(path, bytes_of("0123456789"));
  auto file = File::open_read(path);
  ASSERT_TRUE(file) << file.error().text();

  std::vector<uint8_t> buf(8);
  ASSERT_TRUE(file->read_exact(buf));
  buf.assign(4, 0);
  // Of the 10 bytes, 8 are used, so a 4-byte read finds only 2 and fails with code 0: a short read
  // is not an OS error.
  auto read = file->read_exact(buf);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "failed to fill whole buffer");
  EXPECT_EQ(read.error().code, 0);

  // The positional form reads whole ranges anywhere and fails the same way past the end.
  std::vector<uint8_t> at(4);
  ASSERT_TRUE(file->read_exact_at(6, at));
  EXPECT_EQ(std::string(at.begin(), at.end()), "6789");
  // Offset 7 leaves 3 bytes for a 4-byte buffer, so it fails just as the plain read did.
  auto past = file->read_exact_at(7, at);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().text(), "failed to fill whole buffer");
}

TEST(File, ReadAtLeavesThePositionAlone) {
  const auto fixture = test::read_data(kFixture);
  auto file = File::open_read(test::data_path(kFixture));
  ASSERT_TRUE(file) << file.error().text();

  std::vector<uint8_t> buf(16);
  ASSERT_TRUE(file->read_exact(buf));

  struct Case {
    uint64_t offset;
    size_t length;
    size_t expected;
  };
  const uint64_t size = fixture.size();
  // read_at returns only what lies before the end: 4 bytes at size - 4 and 0 at or beyond the end,
  // even 2^40 bytes past it, without any error.
  const Case cases[] = {
      {0, 16, 16}, {1000, 112, 112}, {size - 4, 16, 4}, {size, 16, 0}, {size + 4096, 16, 0},
      {uint64_t{1} << 40, 16, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> at(c.length);
    auto n = file->read_at(c.offset, at);
    ASSERT_TRUE(n) << "offset " << c.offset << ": " << n.error().text();
    ASSERT_EQ(*n, c.expected) << "offset " << c.offset;
    if (*n == 0) continue;
    const auto expected = fixture.begin() + static_cast<std::ptrdiff_t>(c.offset);
    EXPECT_TRUE(std::equal(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(*n), expected))
        << "offset " << c.offset;
  }

  // The next plain read carries on where the last one stopped.
  ASSERT_TRUE(file->read_exact(buf));
  // The read_exact before the loop used bytes 0..15, so this read must give bytes 16..31: read_at
  // has not moved the position.
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), fixture.begin() + 16));
}

TEST(File, WrittenBytesReadBackAfterSyncAndSeek) {
  const auto fixture = test::read_data(kFixture);
  test::TempDir dir;
  const std::string path = dir.file("copy.ibt");
  {
    // The writer is closed at the end of this scope, before the file is opened again for reading.
    auto file = File::create_new(path);
    ASSERT_TRUE(file) << file.error().text();
    ASSERT_TRUE(file->write_all(fixture));
    auto synced = file->sync();
    ASSERT_TRUE(synced) << synced.error().text();
  }
  auto file = File::open_read(path);
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ(read_all(*file), fixture);
  // Seeking to 100 bytes before the end makes read_all return exactly the last 100 bytes.
  ASSERT_TRUE(file->seek(fixture.size() - 100));
  const auto tail = read_all(*file);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), fixture.end() - 100, fixture.end()));
  EXPECT_EQ(tail.size(), 100u);
}

// Only a regular file opens for reading. A named pipe would otherwise wait for a writer for ever,
// and a folder or a device is no telemetry file either; each is refused at once.
TEST(File, OpenReadRefusesWhatIsNotARegularFile) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::string path;
  };
  std::vector<Case> cases = {{"a folder", dir.path().string()}};
  const std::string pipe = dir.file("pipe.ibt");
  // The pipe case runs only where a named pipe can be made.
  if (test::make_named_pipe(pipe)) cases.push_back({"a named pipe", pipe});
#ifdef _WIN32
  cases.push_back({"a device", "NUL"});
#else
  cases.push_back({"a device", "/dev/null"});
#endif
  for (const Case& c : cases) {
    // Opened on another thread so that a refusal that waits shows as a failure, not a hang.
    std::packaged_task<bool()> open([&] { return File::open_read(c.path).has_value(); });
    std::future<bool> opened = open.get_future();
    std::thread opener(std::move(open));
    // Five seconds is the limit for an answer; anything slower counts as a wait.
    const bool answered = opened.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // A pipe's open that waits is released by a writer; the test then fails instead of hanging.
    if (!answered) std::ofstream writer(test::fs_path(pipe));
    opener.join();
    EXPECT_TRUE(answered) << c.what << ": open_read waited";
    // Each kind must be refused with a failure result, not just answered quickly.
    EXPECT_FALSE(opened.get()) << c.what;
  }
}

// Errors from the OS show the system's message and the code: "{message} (os error {code})",
// without the line break some systems end their messages with.
TEST(IoError, OsErrorsShowMessageAndCode) {
  test::TempDir dir;
  auto file = File::open_read(dir.file("missing.ibt"));
  ASSERT_FALSE(file);
  const IoError& error = file.error();
  ASSERT_NE(error.code, 0);
  ASSERT_FALSE(error.message.empty());
  // text() is the system message followed by " (os error N)", built here from the same code and
  // message.
  EXPECT_EQ(error.text(), error.message + " (os error " + std::to_string(error.code) + ")");
  const char last = error.message.back();
  EXPECT_TRUE(last != '\n' && last != '\r' && last != ' ') << platform::debug_quote(error.message);
  // from_os rebuilds the same text from the code alone.
  EXPECT_EQ(IoError::from_os(error.code).text(), error.text());

  // An error made with other() shows only its message, with no code appended.
  EXPECT_EQ(IoError::other("unexpected end of file").text(), "unexpected end of file");
}

}  // namespace
}  // namespace revaz
