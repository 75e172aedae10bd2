/*
 * Tests IbtReader, which opens a disk telemetry recording and replays it as events: one Layout,
 * one SessionInfo, then one Frame per whole record. The helpers write byte images to a temporary
 * file and open them through File::open_read, and open_error reduces the outcome to "opened" or
 * the error message so table cases can compare strings. Synthetic files come from the IbtFile
 * builder, changed through its fields before serialising or by patching header integers at the
 * ibt_at offsets afterwards. Real data files check complete replay, frames that share windows
 * instead of being copied, and refusal of cut or foreign input.
 */
#include "recording/ibt/ibt_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ibt_file.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace revaz::recording {
namespace {

using sdk::VarType;
using test::IbtFile;
namespace at = test::ibt_at;

// Turns a failure to open the file into a RecordError, so callers get one result type whether the
// file or the reader failed.
RecordResult<IbtReader> open_path(const std::string& path) {
  auto file = platform::File::open_read(path);
  if (!file) return platform::unexpected(RecordError(std::move(file).error()));
  return IbtReader::open(std::move(*file));
}

// Keeps the temporary folder next to the reader; dir is declared first, so the reader and its file
// handle are destroyed before the folder is removed.
struct Opened {
  test::TempDir dir;
  // Starts as a default RecordError until open_bytes stores the real result.
  RecordResult<IbtReader> reader = platform::unexpected(RecordError());
};

std::unique_ptr<Opened> open_bytes(const std::vector<uint8_t>& bytes) {
  auto opened = std::make_unique<Opened>();
  const auto path = opened->dir.file("test.ibt");
  test::write_file(path, bytes);
  opened->reader = open_path(path);
  return opened;
}

std::string open_error(const std::vector<uint8_t>& bytes) {
  auto opened = open_bytes(bytes);
  return opened->reader ? std::string("opened") : opened->reader.error().message();
}

// Reads events until the stream ends or fails and keeps only the frames; EXPECT_TRUE also records
// any failure as a test failure.
std::vector<StreamEvent::Frame> drain_frames(IbtReader& reader) {
  std::vector<StreamEvent::Frame> frames;
  for (;;) {
    auto event = reader.next_event();
    EXPECT_TRUE(event) << event.error().message();
    // A failed read ends the loop, and so does a successful empty event, which marks the end of
    // the records.
    if (!event || !*event) break;
    if (const auto* frame = (*event)->get_if<StreamEvent::Frame>()) frames.push_back(*frame);
  }
  return frames;
}

std::vector<uint32_t> ticks_of(const std::vector<StreamEvent::Frame>& frames) {
  std::vector<uint32_t> ticks;
  for (const auto& f : frames) ticks.push_back(f.tick);
  return ticks;
}

struct RealFile {
  const char* name;
  uint64_t frames;
  uint32_t first_tick;
  const char* track_line;
};

// The real files replay completely: the events come in order, every frame holds exactly the
// file's bytes of its record as a slice of a shared window (a handful of windows, not one copy
// per frame), and the frames stay readable after the reader is gone.
TEST(IbtReader, RealFilesReplayEveryRecordWithoutCopies) {
  // first_tick is the tick of the first record, and later records are expected to follow one by
  // one from it.
  const RealFile files[] = {
      {"spielberg-short.ibt", 390, 56'320, "TrackName: spielberg gp"},
      {"tsukuba-formulavee-2laps.ibt", 3'429, 11'396, "TrackName: tsukuba 1kouter"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const auto content = test::read_data(f.name);
    // The record offset and sample length come straight from the header bytes, so each frame can
    // be compared with the file's bytes without trusting the reader.
    const uint64_t data_offset = uint64_t(test::get_i32(content, at::kDataOffset));
    const uint64_t buf_len = uint64_t(test::get_i32(content, at::kBufLen));

    std::vector<StreamEvent::Frame> frames;
    {
      auto reader = open_path(test::data_path(f.name));
      ASSERT_TRUE(reader) << reader.error().message();
      EXPECT_EQ(reader->record_count(), f.frames);
      EXPECT_FALSE(reader->truncated());
      EXPECT_EQ(uint64_t(reader->disk_sub_header().sessionRecordCount()), f.frames);

      auto layout = reader->next_event();
      ASSERT_TRUE(layout && *layout);
      const auto* layout_event = (*layout)->get_if<StreamEvent::Layout>();
      ASSERT_NE(layout_event, nullptr);
      EXPECT_EQ(layout_event->layout->sample_len(), buf_len);
      EXPECT_EQ(layout_event->layout->tick_rate(), 60);
      EXPECT_NE(layout_event->layout->find("Speed"), nullptr);

      auto session = reader->next_event();
      ASSERT_TRUE(session && *session);
      const auto* session_event = (*session)->get_if<StreamEvent::SessionInfo>();
      ASSERT_NE(session_event, nullptr);
      // rfind with position 0 can only match at the start, so this is a starts-with test.
      EXPECT_EQ(session_event->text->rfind("---\nWeekendInfo:\n", 0), 0u);
      EXPECT_NE(session_event->text->find(f.track_line), std::string::npos);

      frames = drain_frames(*reader);
      // After the end, further calls keep succeeding with no event.
      auto after_end = reader->next_event();
      ASSERT_TRUE(after_end);
      EXPECT_FALSE(*after_end);
    }
    ASSERT_EQ(frames.size(), f.frames);
    size_t windows = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(frames[i].tick, f.first_tick + i) << i;
      ASSERT_EQ(frames[i].sample.size(), buf_len);
      ASSERT_EQ(std::memcmp(frames[i].sample.data(), content.data() + data_offset + i * buf_len, buf_len), 0) << i;
      if (i == 0 || !frames[i].sample.shares_storage_with(frames[i - 1].sample)) ++windows;
    }
    // A new window is counted whenever a frame does not share storage with the frame before it;
    // the bound is the number of whole windows in the file size plus two.
    EXPECT_LE(windows, content.size() / FileSource::kWindowSize + 2);
  }
}

// A live shared-memory image, a text file and cut copies of a real file are refused with the
// reason that names their fault; a copy cut inside the records opens with the whole records.
TEST(IbtReader, RefusesWhatIsNotAWholeDiskFile) {
  const auto spielberg = test::read_data("spielberg-short.ibt");
  // Records of spielberg-short.ibt begin at this offset, and the cut cases land on both sides of
  // it.
  const size_t data_offset = 53'764;
  auto cut = [&](size_t n) { return std::vector<uint8_t>(spielberg.begin(), spielberg.begin() + n); };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* result;
  };
  // Cuts below 112 bytes fail the read of the header block, and cuts below 144 fail the read of
  // the sub-header. From there up to the start of the records, the areas the header declares run
  // past the end of the file, so the region check fails.
  const Case cases[] = {
      {"live memory image", test::read_data("monza-live-memory.bin"),
       "invalid ibt file: expected a disk file with one buffer, not a shared-memory dump"},
      {"session text file", test::read_data("offline-testing-monza.yaml"),
       "invalid header field numBuf: 1713398138"},
      {"zero bytes", std::vector<uint8_t>(4096, 0), "invalid ibt file: invalid SDK dimensions or tick rate"},
      {"empty", cut(0), "invalid ibt file: truncated or oversized block"},
      {"inside the header", cut(111), "invalid ibt file: truncated or oversized block"},
      {"inside the sub-header", cut(143), "invalid ibt file: truncated or oversized block"},
      {"after the sub-header", cut(144), "invalid ibt file: overlapping or out-of-bounds disk regions"},
      {"inside the descriptors", cut(20'000), "invalid ibt file: overlapping or out-of-bounds disk regions"},
      {"inside the session text", cut(45'000), "invalid ibt file: overlapping or out-of-bounds disk regions"},
      {"one byte before the records", cut(data_offset - 1),
       "invalid ibt file: overlapping or out-of-bounds disk regions"},
      {"at the records", cut(data_offset), "opened"},
      {"inside the last record", cut(spielberg.size() - 1), "opened"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(open_error(c.bytes), c.result) << c.what;
  }
}

TEST(IbtReader, CutCopiesKeepTheirWholeRecords) {
  const auto spielberg = test::read_data("spielberg-short.ibt");
  const size_t data_offset = 53'764;
  struct Case {
    size_t length;
    uint64_t records;
    bool truncated;
  };
  // The cases treat one record as 1072 bytes. data_offset + 1608 holds one record and half of the
  // next, so 1 record and truncated; data_offset + 2144 is exactly two records and not truncated;
  // one byte short of the full file leaves 389 of 390.
  const Case cases[] = {
      {data_offset, 0, false},
      {data_offset + 1, 0, true},
      {data_offset + 1072 + 536, 1, true},
      {data_offset + 2 * 1072, 2, false},
      {spielberg.size() - 1, 389, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    auto opened = open_bytes(std::vector<uint8_t>(spielberg.begin(), spielberg.begin() + c.length));
    ASSERT_TRUE(opened->reader) << opened->reader.error().message();
    EXPECT_EQ(opened->reader->record_count(), c.records);
    EXPECT_EQ(opened->reader->truncated(), c.truncated);
    // The sub-header still claims 390 records; it is reported as read, not checked.
    EXPECT_EQ(opened->reader->disk_sub_header().sessionRecordCount(), 390);
    // The reader yields exactly the counted records as frames, whatever the sub-header claims.
    EXPECT_EQ(drain_frames(*opened->reader).size(), c.records);
  }
}

// change_file edits the builder before it serialises; patch edits the serialised bytes afterwards.
struct Variant {
  const char* what;
  std::function<void(IbtFile&)> change_file;
  std::function<void(std::vector<uint8_t>&)> patch = nullptr;
};

// The baseline has three records with ticks from 100, and each variant changes only what it names.
std::string open_variant(const Variant& v) {
  IbtFile file;
  file.records = IbtFile::records_from(100, 3);
  if (v.change_file) v.change_file(file);
  auto bytes = file.bytes();
  if (v.patch) v.patch(bytes);
  return open_error(bytes);
}

// Gives n one-byte Char variables at offsets 0 to n - 1, which fill exactly n bytes; that is why
// buf_len equals the variable count below.
std::vector<sdk::VarHeader> plain_vars(size_t n) {
  std::vector<sdk::VarHeader> vars;
  for (size_t i = 0; i < n; ++i) vars.push_back(test::var("V" + std::to_string(i), VarType::Char, i));
  return vars;
}

// Header dimensions and the order of the file's areas, each at and just past its limit.
TEST(IbtReader, HeaderDimensionsAndRegions) {
  const std::string dimensions = "invalid ibt file: invalid SDK dimensions or tick rate";
  const std::string regions = "invalid ibt file: overlapping or out-of-bounds disk regions";
  // Builds a patch that overwrites the int32 at one header offset.
  auto set = [](size_t where, int32_t value) {
    return [=](std::vector<uint8_t>& b) { test::put_i32(b, where, value); };
  };
  // Limits shown: a tick rate from 1 to 10,000, 1 to 4,096 variables, a sample length from 1 byte
  // to 64 MiB, and session text of at most 64 MiB. numBuf 0 fails the dimension check, 3 is taken
  // as a shared-memory dump, and 5 is refused as a field value. Gaps between areas are allowed but
  // overlaps are not, and a session length within 64 MiB that runs past the end of the file fails
  // the region check.
  const Variant variants[] = {
      {"valid", nullptr},
      {"tick rate 10000", [](IbtFile& f) { f.tick_rate = 10'000; }},
      {"tick rate 10001", [](IbtFile& f) { f.tick_rate = 10'001; }},
      {"tick rate 0", [](IbtFile& f) { f.tick_rate = 0; }},
      {"tick rate -1", [](IbtFile& f) { f.tick_rate = -1; }},
      {"4096 variables", [](IbtFile& f) { f.vars = plain_vars(4'096), f.buf_len = 4'096, f.records.clear(); }},
      {"4097 variables", [](IbtFile& f) { f.vars = plain_vars(4'097), f.buf_len = 4'097, f.records.clear(); }},
      {"no variables", nullptr, set(at::kNumVars, 0)},
      {"sample length 0", nullptr, set(at::kBufLen, 0)},
      {"sample length above 64 MiB", nullptr, set(at::kBufLen, (64 << 20) + 1)},
      {"session text above 64 MiB", nullptr, set(at::kSessionInfoLen, (64 << 20) + 1)},
      {"no buffer", nullptr, set(at::kNumBuf, 0)},
      {"three buffers", nullptr, set(at::kNumBuf, 3)},
      {"negative variable count", nullptr, set(at::kNumVars, -1)},
      {"five buffers", nullptr, set(at::kNumBuf, 5)},
      {"descriptors inside the sub-header", nullptr, set(at::kVarHeaderOffset, 143)},
      {"negative data offset", nullptr, set(at::kDataOffset, -1)},
      {"descriptors run into the session text", nullptr,
       [](std::vector<uint8_t>& b) { test::put_i32(b, at::kSessionInfoOffset, test::get_i32(b, at::kSessionInfoOffset) - 1); }},
      {"session text runs into the records", nullptr,
       [](std::vector<uint8_t>& b) { test::put_i32(b, at::kSessionInfoLen, test::get_i32(b, at::kSessionInfoLen) + 1); }},
      {"records start after the end", nullptr,
       [](std::vector<uint8_t>& b) { test::put_i32(b, at::kDataOffset, static_cast<int32_t>(b.size()) + 1); }},
      {"records start at the end", nullptr,
       [](std::vector<uint8_t>& b) { test::put_i32(b, at::kDataOffset, static_cast<int32_t>(b.size())); }},
      {"gaps between the areas", [](IbtFile& f) { f.gap_before_data = 1000; }},
      {"huge session text in a small file", nullptr, set(at::kSessionInfoLen, 64 << 20)},
  };
  // Entry i is the expected outcome of variants[i]; the static_assert below keeps both lists the
  // same length.
  const char* expected[] = {
      "opened", "opened", dimensions.c_str(), dimensions.c_str(), dimensions.c_str(), "opened",
      dimensions.c_str(), dimensions.c_str(), dimensions.c_str(), dimensions.c_str(), dimensions.c_str(),
      dimensions.c_str(), "invalid ibt file: expected a disk file with one buffer, not a shared-memory dump",
      "invalid header field numVars: -1", "invalid header field numBuf: 5", regions.c_str(), regions.c_str(),
      regions.c_str(), regions.c_str(), regions.c_str(), "opened", "opened", regions.c_str(),
  };
  static_assert(std::size(variants) == std::size(expected));
  for (size_t i = 0; i < std::size(variants); ++i) {
    EXPECT_EQ(open_variant(variants[i]), expected[i]) << variants[i].what;
  }
}

TEST(IbtReader, VariableDescriptorsAndTickChannel) {
  const std::string bad_var = "invalid ibt file: invalid or duplicate variable descriptor";
  const std::string bad_tick = "invalid ibt file: SessionTick must be a scalar SDK integer";
  auto add = [](sdk::VarHeader v) { return [v](IbtFile& f) { f.vars.push_back(v); }; };
  // Overwrites vars[0], the builder's SessionTick descriptor, with one of the given type and
  // element count.
  auto replace_tick = [](VarType type, uint64_t count) {
    return [=](IbtFile& f) { f.vars[0] = test::var("SessionTick", type, 0, count); };
  };
  struct Case {
    Variant variant;
    std::string result;
  };
  // The default sample is 16 bytes: three doubles at offset 0 need 24 and fail, one double at
  // offset 8 ends at byte 16 and fits, and a float at 13 would end at 17 and fails. The patch
  // offset 144 + 2 * 144 is the type field of the third descriptor, given descriptors of 144 bytes
  // after the 144 bytes of header and sub-header.
  const Case cases[] = {
      {{"Speed twice", add(test::var("Speed", VarType::Float, 0))}, bad_var},
      {{"no elements", add(test::var("Gear", VarType::Int, 0, 0))}, bad_var},
      {{"empty name", add(test::var("", VarType::Int, 0))}, bad_var},
      {{"double array past the end", add(test::var("Temps", VarType::Double, 16 - 16, 3))}, bad_var},
      {{"last double fits", add(test::var("Temp", VarType::Double, 16 - 8))}, "opened"},
      {{"float past the end", add(test::var("Rpm", VarType::Float, 13))}, bad_var},
      {{"unknown type", nullptr,
        [](std::vector<uint8_t>& b) { test::put_i32(b, 144 + 2 * 144, 9); }},
       "unknown variable type 9"},
      {{"names differing in case", add(test::var("speed", VarType::Float, 4))}, "opened"},
      {{"SessionTick as float", replace_tick(VarType::Float, 1)}, bad_tick},
      {{"SessionTick as bitfield", replace_tick(VarType::BitField, 1)}, bad_tick},
      {{"SessionTick as int array of 2", replace_tick(VarType::Int, 2)}, bad_tick},
  };
  // "speed" opening beside "Speed" shows that duplicate names are compared exactly, case included.
  for (const auto& c : cases) EXPECT_EQ(open_variant(c.variant), c.result) << c.variant.what;
}

TEST(IbtReader, TicksComeFromSessionTickOrTheRecordOrdinal) {
  IbtFile with_tick;
  with_tick.records = IbtFile::records_from(0xFFFF'FFFE, 3);  // ticks read as unsigned, wrapping
  IbtFile without_tick = with_tick;
  // Removing the first variable drops SessionTick, so each frame's tick becomes its record ordinal
  // 0, 1, 2.
  without_tick.vars.erase(without_tick.vars.begin());
  for (const auto& [file, ticks] : {std::pair{with_tick, std::vector<uint32_t>{0xFFFF'FFFE, 0xFFFF'FFFF, 0}},
                                    std::pair{without_tick, std::vector<uint32_t>{0, 1, 2}}}) {
    auto opened = open_bytes(file.bytes());
    ASSERT_TRUE(opened->reader) << opened->reader.error().message();
    EXPECT_EQ(ticks_of(drain_frames(*opened->reader)), ticks);
  }
}

// Only the bytes of whole records are frames: a data offset of 10,000, records of 100 bytes and
// a file of 10,250 bytes hold 2 records and the half of a third.
TEST(IbtReader, PartialLastRecordIsNotAFrame) {
  IbtFile file;
  file.buf_len = 100;
  // The gap pushes the first record to byte 10,000 exactly.
  file.gap_before_data = 10'000 - file.data_offset();
  for (uint32_t i = 0; i < 2; ++i) {
    // Each record is built with tick 7 + i and padded with 0xAB to the 100-byte sample length.
    auto r = IbtFile::record(7 + i);
    r.resize(100, 0xAB);
    file.records.push_back(r);
  }
  // 50 bytes after the two records: half of a third record.
  file.tail.assign(50, 0xCD);
  const auto bytes = file.bytes();
  ASSERT_EQ(file.data_offset(), 10'000u);
  ASSERT_EQ(bytes.size(), 10'250u);
  auto opened = open_bytes(bytes);
  ASSERT_TRUE(opened->reader) << opened->reader.error().message();
  EXPECT_EQ(opened->reader->record_count(), 2u);
  EXPECT_TRUE(opened->reader->truncated());
  const auto frames = drain_frames(*opened->reader);
  EXPECT_EQ(ticks_of(frames), (std::vector<uint32_t>{7, 8}));
}

TEST(IbtReader, FileWithoutRecordsYieldsLayoutAndSessionOnly) {
  IbtFile file;
  // Written as -2, the update counter is read back unsigned as 0xFFFFFFFE.
  file.session_update = -2;
  auto opened = open_bytes(file.bytes());
  ASSERT_TRUE(opened->reader) << opened->reader.error().message();
  IbtReader& reader = *opened->reader;
  EXPECT_EQ(reader.record_count(), 0u);
  EXPECT_FALSE(reader.truncated());
  std::vector<StreamEvent::Kind> kinds;
  // Four calls: after the layout and session events, the remaining calls return success with no
  // event.
  for (int i = 0; i < 4; ++i) {
    auto event = reader.next_event();
    ASSERT_TRUE(event);
    if (*event) kinds.push_back((*event)->kind());
    if (*event && (*event)->kind() == StreamEvent::Kind::SessionInfo) {
      const auto* info = (*event)->get_if<StreamEvent::SessionInfo>();
      EXPECT_EQ(info->update, 0xFFFF'FFFEu);
      EXPECT_EQ(*info->text, file.session);
    }
  }
  EXPECT_EQ(kinds, (std::vector{StreamEvent::Kind::Layout, StreamEvent::Kind::SessionInfo}));
}

// A file cut after it was opened fails the read of the missing record; the record is not
// skipped: once the bytes are back, the same record comes next.
TEST(IbtReader, FailedRecordReadIsRetriedInPlace) {
  IbtFile file;
  file.records = IbtFile::records_from(40, 5);
  const auto bytes = file.bytes();
  test::TempDir dir;
  const auto path = dir.file("cut.ibt");
  test::write_file(path, bytes);
  auto reader = open_path(path);
  ASSERT_TRUE(reader);
  // The cut file keeps only 8 bytes past the record offset, less than the first record.
  test::write_file(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(file.data_offset() + 8)));
  ASSERT_TRUE(reader->next_event());
  // Layout and session still come out; the next read, of the first record, is the one that fails.
  ASSERT_TRUE(reader->next_event());
  auto failed = reader->next_event();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, RecordError::Kind::Io);

  test::write_file(path, bytes);
  // All five ticks from 40 come out, so the failed record was neither lost nor skipped.
  EXPECT_EQ(ticks_of(drain_frames(*reader)), (std::vector<uint32_t>{40, 41, 42, 43, 44}));
}

// Without SessionTick the ordinal is the tick, so a file of more than 2^31 records cannot be
// told apart by tick and is refused before any record is read (the file is sparse).
TEST(IbtReader, TooManyRecordsForOrdinalTicks) {
  IbtFile file;
  // A single one-byte variable and no SessionTick, so ticks are ordinals and each record takes one
  // byte.
  file.vars = {test::var("Flag", VarType::Char, 0)};
  file.buf_len = 1;
  test::TempDir dir;
  const auto path = dir.file("many.ibt");
  test::write_file(path, file.bytes());
  // Growing the file to data_offset + kMaxOrdinalRecords + 1 bytes gives one record more than the
  // limit without writing any of them.
  std::filesystem::resize_file(std::filesystem::path(path), file.data_offset() + IbtReader::kMaxOrdinalRecords + 1);
  auto reader = open_path(path);
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().message(), "invalid ibt file: record ordinals exceed the tick contract");
}

}  // namespace
}  // namespace revaz::recording
