/*
 * Tests IbtTail, which follows a telemetry file while it grows. After open it yields a Layout
 * event, then SessionInfo, then one Frame per record completed since the previous call, and an
 * empty result when nothing new is complete. Files come from a recorded sample or are built with
 * IbtFile, written to a TempDir and extended with append_file between polls. One test instead lets
 * a separate appender process grow the file concurrently, and others pin which headers open
 * refuses and how the session text decodes.
 */
#include "recording/ibt/ibt_tail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "recording/ibt/ibt_reader.h"
#include "support/ibt_file.h"
#include "support/run_captured.h"
#include "support/tool_path.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace revaz::recording {
namespace {

using sdk::VarType;
using test::IbtFile;
namespace at = test::ibt_at;

// Copies bytes [from, to) without bounds checks, so callers keep both ends within bytes.size().
std::vector<uint8_t> part(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  return {bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(to)};
}

// The ticks of the frames the tail has now, up to the first "nothing".
std::vector<uint32_t> poll_ticks(IbtTail& tail) {
  std::vector<uint32_t> ticks;
  for (;;) {
    auto event = tail.next_event();
    EXPECT_TRUE(event) << event.error().message();
    // An error also ends the poll; the EXPECT above has already recorded it.
    if (!event || !*event) return ticks;
    const auto* frame = (*event)->get_if<StreamEvent::Frame>();
    EXPECT_NE(frame, nullptr);
    if (frame) ticks.push_back(frame->tick);
  }
}

// Consumes the two events open queues first; a failed ASSERT here returns only from this helper,
// so the caller goes on.
void skip_opening_events(IbtTail& tail) {
  for (auto kind : {StreamEvent::Kind::Layout, StreamEvent::Kind::SessionInfo}) {
    auto event = tail.next_event();
    ASSERT_TRUE(event && *event);
    EXPECT_EQ((*event)->kind(), kind);
  }
}

// The simulator writing spielberg-short.ibt: the tail starts at the newest complete record and
// then yields every record exactly once as it is completed, while a separate process appends
// the rest in random pieces at 60 Hz. Every frame holds exactly the file's bytes.
TEST(IbtTail, FollowsAFileGrowingInAnotherProcess) {
  // Records start at byte 53,764 and are 1,072 bytes long, and record i carries tick first_tick +
  // i, as the frame checks below rely on.
  const auto content = test::read_data("spielberg-short.ibt");
  const size_t data = 53'764;
  const size_t len = 1'072;
  const uint32_t first_tick = 56'320;
  test::TempDir dir;
  const auto path = dir.file("growing.ibt");
  // Header, ten whole records and 100 bytes of the eleventh: open must start at record 9, so the
  // first poll gives first_tick + 9 and the half record stays unseen.
  test::write_file(path, part(content, 0, data + 10 * len + 100));

  auto tail = IbtTail::open(path);
  ASSERT_TRUE(tail) << tail.error().message();
  auto layout = tail->next_event();
  ASSERT_TRUE(layout && *layout);
  ASSERT_NE((*layout)->get_if<StreamEvent::Layout>(), nullptr);
  EXPECT_EQ((*layout)->get_if<StreamEvent::Layout>()->layout->sample_len(), len);
  auto session = tail->next_event();
  ASSERT_TRUE(session && *session);
  ASSERT_NE((*session)->get_if<StreamEvent::SessionInfo>(), nullptr);
  EXPECT_EQ((*session)->get_if<StreamEvent::SessionInfo>()->text->rfind("---\nWeekendInfo:\n TrackName: spielberg gp\n", 0), 0u);

  EXPECT_EQ(poll_ticks(*tail), std::vector<uint32_t>{first_tick + 9});
  EXPECT_EQ(poll_ticks(*tail), std::vector<uint32_t>{});
  // Ends halfway through record 11, completing only record 10.
  test::append_file(path, part(content, data + 10 * len + 100, data + 11 * len + len / 2));
  EXPECT_EQ(poll_ticks(*tail), std::vector<uint32_t>{first_tick + 10});
  // Ends exactly at record 12's start, so record 11 is complete and nothing is left over.
  test::append_file(path, part(content, data + 11 * len + len / 2, data + 12 * len));
  EXPECT_EQ(poll_ticks(*tail), std::vector<uint32_t>{first_tick + 11});

  std::atomic<bool> writer_done{false};
  bool writer_ok = false;
  // The appender continues from record 12's byte offset, writing into path from the same sample
  // file.
  std::thread writer([&] {
    writer_ok = test::run_captured(test::tool_path("ibt_appender"), {test::data_path("spielberg-short.ibt"), path,
                                                                     std::to_string(data + 12 * len), "20240624"})
                    .status == 0;
    writer_done = true;
  });
  // Next record index expected; 390 is the count the loop must reach once the writer is done.
  size_t record = 12;
  bool saw_nothing_while_writing = false;
  for (;;) {
    const bool finished = writer_done;  // read before polling: a last poll follows the end
    auto event = tail->next_event();
    ASSERT_TRUE(event) << event.error().message();
    if (!*event) {
      // Stops only on an empty poll that began after the writer finished, so records written at
      // the very end are still read.
      if (finished) break;
      // At least one empty poll while writing shows the tail caught up and waited instead of
      // reading everything at the end.
      saw_nothing_while_writing = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    const auto* frame = (*event)->get_if<StreamEvent::Frame>();
    ASSERT_NE(frame, nullptr);
    ASSERT_LT(record, 390u);
    ASSERT_EQ(frame->tick, first_tick + record);
    ASSERT_EQ(frame->sample.size(), len);
    // Each frame must equal the source bytes at data + record * len; the streamed index names the
    // first mismatch.
    ASSERT_EQ(std::memcmp(frame->sample.data(), content.data() + data + record * len, len), 0) << record;
    ++record;
  }
  writer.join();
  EXPECT_TRUE(writer_ok);
  EXPECT_EQ(record, 390u);
  EXPECT_TRUE(saw_nothing_while_writing);
}

// One case of StartsAtTheNewestCompleteRecord; change edits the default IbtFile's descriptors
// before its bytes are built.
struct Growth {
  const char* what;
  std::function<void(IbtFile&)> change;
  size_t records_at_open;
  std::vector<uint32_t> first_ticks;  // frames right after open
  std::vector<uint32_t> next_ticks;   // frames after two more records are completed
};

// Where the tail starts and what the tick of a frame is: SessionTick as an integer, otherwise
// the record index.
TEST(IbtTail, StartsAtTheNewestCompleteRecord) {
  // records_from(100, n) gives SessionTick values 100, 101 and so on. With five records the newest
  // complete one is index 4, so the first frame is 104 when SessionTick reads as an integer (the
  // bitfield type counts) and 4 otherwise. At offset 14 the four-byte field would run past the
  // 16-byte record, so the index is used.
  const Growth cases[] = {
      {"five records", nullptr, 5, {104}, {105, 106}},
      {"no record yet", nullptr, 0, {}, {100, 101}},
      {"one record", nullptr, 1, {100}, {101, 102}},
      {"no SessionTick", [](IbtFile& f) { f.vars[0].name = "Other"; }, 5, {4}, {5, 6}},
      {"SessionTick as float", [](IbtFile& f) { f.vars[0].type = VarType::Float; }, 5, {4}, {5, 6}},
      {"SessionTick as bitfield", [](IbtFile& f) { f.vars[0].type = VarType::BitField; }, 5, {104}, {105, 106}},
      {"SessionTick beyond the record", [](IbtFile& f) { f.vars[0].offset = 14; }, 5, {4}, {5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IbtFile file;
    if (c.change) c.change(file);
    const auto all = IbtFile::records_from(100, c.records_at_open + 2);
    file.records.assign(all.begin(), all.begin() + static_cast<ptrdiff_t>(c.records_at_open));
    // The first 5 of 16 bytes of the next record, an incomplete record that must be neither
    // counted nor yielded.
    file.tail = part(all[c.records_at_open], 0, 5);
    test::TempDir dir;
    const auto path = dir.file("t.ibt");
    test::write_file(path, file.bytes());

    auto tail = IbtTail::open(path);
    ASSERT_TRUE(tail) << tail.error().message();
    EXPECT_EQ(*tail->record_count(), c.records_at_open);
    skip_opening_events(*tail);
    EXPECT_EQ(poll_ticks(*tail), c.first_ticks);
    // Completes the partial record and adds one more, so two new records become complete.
    test::append_file(path, part(all[c.records_at_open], 5, 16));
    test::append_file(path, all[c.records_at_open + 1]);
    // record_count follows the grown file before any poll.
    EXPECT_EQ(*tail->record_count(), c.records_at_open + 2);
    EXPECT_EQ(poll_ticks(*tail), c.next_ticks);
    EXPECT_EQ(poll_ticks(*tail), std::vector<uint32_t>{});
  }
}

// The follower checks only what it needs, but a header naming more bytes than the file holds
// fails as a short read, without allocating for it.
TEST(IbtTail, RefusesFilesItCannotFollow) {
  const std::string not_disk = "invalid ibt file: not a disk telemetry file";
  const std::string short_read = "failed to fill whole buffer";
  // A valid two-record file with one 32-bit header field overwritten.
  auto patched = [](size_t where, int32_t value) {
    IbtFile file;
    file.records = IbtFile::records_from(1, 2);
    auto bytes = file.bytes();
    test::put_i32(bytes, where, value);
    return bytes;
  };
  // An empty area is read from wherever the header puts it: nothing to read, nothing missing.
  auto emptied = [](size_t count_at, size_t offset_at) {
    IbtFile file;
    file.records = IbtFile::records_from(1, 2);
    auto bytes = file.bytes();
    test::put_i32(bytes, count_at, 0);
    // A zero count with an offset far past the end of the file.
    test::put_i32(bytes, offset_at, 0x7FFF'FFFF);
    return bytes;
  };
  IbtFile valid;
  const auto valid_bytes = valid.bytes();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string result;
  };
  // Offset 144 is the first descriptor's type field, right after the 144-byte header, which is
  // also why 143 bytes fail as a short read.
  const Case cases[] = {
      {"live memory image", test::read_data("monza-live-memory.bin"), not_disk},
      {"shorter than 144 bytes", part(valid_bytes, 0, 143), short_read},
      {"three buffers", patched(at::kNumBuf, 3), not_disk},
      {"no buffer", patched(at::kNumBuf, 0), not_disk},
      {"sample length 0", patched(at::kBufLen, 0), not_disk},
      {"negative variable count", patched(at::kNumVars, -1), "invalid header field numVars: -1"},
      {"unknown variable type", patched(144, 9), "unknown variable type 9"},
      {"descriptors beyond the end", patched(at::kNumVars, 0x7FFF'FFFF), short_read},
      {"descriptors start beyond the end", patched(at::kVarHeaderOffset, 0x7FFF'FFFF), short_read},
      {"session text beyond the end", patched(at::kSessionInfoLen, 0x7FFF'FFFF), short_read},
      {"negative data offset", patched(at::kDataOffset, -1), "invalid ibt file: bad data offset"},
      {"tick rate 0 is not checked", patched(at::kTickRate, 0), "opened"},
      {"no descriptors, placed beyond the end", emptied(at::kNumVars, at::kVarHeaderOffset), "opened"},
      {"empty session text placed beyond the end", emptied(at::kSessionInfoLen, at::kSessionInfoOffset), "opened"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto path = dir.file("t.ibt");
    test::write_file(path, c.bytes);
    auto tail = IbtTail::open(path);
    // Successful opens compare as "opened", so a wrong outcome shows the actual message.
    EXPECT_EQ(tail ? std::string("opened") : tail.error().message(), c.result) << c.what;
  }
  test::TempDir dir;
  // A missing path is an Io error reporting not_found, not a format error.
  auto missing = IbtTail::open(dir.file("missing.ibt"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, RecordError::Kind::Io);
  EXPECT_TRUE(missing.error().io.not_found());
}

// The follower takes the session text as UTF-8 when it is valid, like the live image; the
// finished-file reader reads a text without an "Encoding" line as Windows-1252.
TEST(IbtTail, SessionTextIsUtf8WhenValid) {
  IbtFile file;
  // Valid UTF-8 with no Encoding line.
  file.session = "DriverInfo:\n UserName: Mu\xC3\xB1oz\n";
  file.session_update = 9;
  test::TempDir dir;
  const auto path = dir.file("t.ibt");
  test::write_file(path, file.bytes());
  auto tail = IbtTail::open(path);
  ASSERT_TRUE(tail);
  ASSERT_TRUE(tail->next_event());
  auto session = tail->next_event();
  ASSERT_TRUE(session && *session);
  const auto* info = (*session)->get_if<StreamEvent::SessionInfo>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->update, 9u);
  // The tail decodes the two bytes as one UTF-8 character.
  EXPECT_EQ(*info->text, "DriverInfo:\n UserName: Mu\u00F1oz\n");

  auto file_handle = platform::File::open_read(path);
  ASSERT_TRUE(file_handle);
  auto reader = IbtReader::open(std::move(*file_handle));
  ASSERT_TRUE(reader);
  // IbtReader maps each of the same two bytes through the Windows-1252 table, giving two
  // characters.
  EXPECT_EQ(*reader->session_text(), "DriverInfo:\n UserName: Mu\u00C3\u00B1oz\n");
}

}  // namespace
}  // namespace revaz::recording
