// Recordings of real telemetry written by TlrcWriter and read back by TlrcReader, whole, cut
// short and damaged.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "support/ibt_fixture.h"
#include "support/temp_dir.h"
#include "support/tlrc_files.h"

namespace revaz::recording {
namespace {

using Bytes = std::vector<uint8_t>;

const test::IbtFixture& spielberg() {
  static const test::IbtFixture f = test::load_ibt_fixture("spielberg-short.ibt");
  return f;
}

std::string cut(const std::string& s, size_t n) { return s.substr(0, std::min(s.size(), n)); }

TEST(TlrcRoundTrip, EverySampleOfARealFileComesBackUnchanged) {
  const auto& f = spielberg();
  ASSERT_EQ(f.samples.size(), 390u);
  ASSERT_EQ(f.layout->sample_len(), 1072u);
  test::TempDir dir;
  const auto events = f.events();
  const Bytes file = test::write_recording(dir, "spielberg.tlrc", events);

  auto reader = test::open_recording(dir.file("spielberg.tlrc"));
  ASSERT_TRUE(reader) << reader.error().message();
  EXPECT_EQ(reader->meta(), test::sample_meta());
  ASSERT_EQ(reader->chunk_index().size(), 7u);  // 390 samples, 60 per chunk
  EXPECT_EQ(reader->chunk_index().front().first_tick, f.ticks.front());
  EXPECT_EQ(reader->chunk_index().back().last_tick, f.ticks.back());

  auto back = test::replay(*reader);
  ASSERT_FALSE(back.error) << back.error->message();
  ASSERT_EQ(back.events.size(), 2 + f.samples.size());

  const auto& layout = *back.events[0].get_if<StreamEvent::Layout>()->layout;
  EXPECT_EQ(layout.sample_len(), 1072u);
  EXPECT_EQ(layout.tick_rate(), 60);
  ASSERT_EQ(layout.vars().size(), f.layout->vars().size());
  for (size_t i = 0; i < layout.vars().size(); ++i) {
    const auto& want = f.layout->vars()[i];
    const auto& got = layout.vars()[i];
    EXPECT_EQ(got.name, cut(want.name, 31)) << i;
    EXPECT_EQ(got.desc, cut(want.desc, 63)) << i;
    EXPECT_EQ(got.unit, cut(want.unit, 31)) << i;
    EXPECT_EQ(got.type, want.type) << i;
    EXPECT_EQ(got.offset, want.offset) << i;
    EXPECT_EQ(got.count, want.count) << i;
    EXPECT_EQ(got.countAsTime, want.countAsTime) << i;
  }
  const auto* s = back.events[1].get_if<StreamEvent::SessionInfo>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->update, f.session_update);
  EXPECT_EQ(*s->text, f.session_text);
  for (size_t i = 0; i < f.samples.size(); ++i) {
    const auto* fr = back.events[2 + i].get_if<StreamEvent::Frame>();
    ASSERT_NE(fr, nullptr) << i;
    ASSERT_EQ(fr->tick, f.ticks[i]) << i;
    ASSERT_TRUE(std::ranges::equal(fr->sample.bytes(), f.samples[i].bytes())) << "sample " << i;
  }
}

TEST(TlrcRoundTrip, IndexIsTheSameWithOrWithoutTrailerAndIndexRecord) {
  test::TempDir dir;
  const auto events = spielberg().events();
  // 390 samples in chunks of 65: a writer dropped without finishing leaves no open chunk behind.
  const Bytes finished = test::write_recording(dir, "finished.tlrc", events, 65);
  const Bytes unfinished = test::write_recording(dir, "unfinished.tlrc", events, 65, /*finish=*/false);
  const uint64_t index_at = platform::load_le<uint64_t>(&finished[finished.size() - 16]);
  const Bytes no_index(finished.begin(), finished.begin() + static_cast<long>(index_at));
  EXPECT_EQ(no_index, unfinished);

  auto a = test::open_bytes(dir, finished);
  ASSERT_TRUE(a) << a.error().message();
  const auto expected = a->chunk_index();
  ASSERT_EQ(expected.size(), 6u);
  const Bytes no_trailer(finished.begin(), finished.end() - 16);
  for (const Bytes* file : {&no_trailer, &no_index}) {
    auto r = test::open_bytes(dir, *file);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->chunk_index(), expected);
    EXPECT_EQ(r->records().size(), file == &no_trailer ? 10u : 9u);
  }
}

// A small real recording for the byte-by-byte tests: eight channels, the head of the session
// text, a second session record in the middle, chunks of 20 samples (the last one cut short by
// the session record).
struct SmallRecording {
  Bytes finished;
  Bytes unfinished;  // the same without Index and trailer
  std::vector<StreamEvent> replayed;
  std::vector<RecordEntry> records;   // of the finished file
  std::vector<size_t> events_before;  // per record: the events of the records before it
};

const SmallRecording& small_recording() {
  static const SmallRecording r = [] {
    SmallRecording s;
    const auto sub = spielberg().subset(
        {"SessionTime", "SessionTick", "Throttle", "Brake", "Gear", "RPM", "LapDistPct", "Speed"}, 8, 80);
    auto events = sub.events();
    auto changed = std::make_shared<const std::string>(sub.session_text + "Changed: 1\n");
    events.insert(events.begin() + 2 + 50, StreamEvent::session_info(sub.session_update + 1, changed));
    test::TempDir dir;
    s.finished = test::write_recording(dir, "f.tlrc", events, 20);
    s.unfinished = test::write_recording(dir, "u.tlrc", events, 20, /*finish=*/false);
    auto reader = test::open_bytes(dir, s.finished);
    EXPECT_TRUE(reader);
    s.records = reader->records();
    auto all = test::replay(*reader);
    EXPECT_FALSE(all.error);
    s.replayed = std::move(all.events);
    const uint64_t f = sub.layout->sample_len();
    size_t count = 0;
    for (const auto& rec : s.records) {
      s.events_before.push_back(count);
      if (rec.kind == 2 || rec.kind == 3) ++count;
      if (rec.kind == 4) count += (platform::load_le<uint32_t>(&s.finished[rec.offset + 12]) - 4) / (f + 4);
    }
    EXPECT_EQ(count, s.replayed.size());
    EXPECT_EQ(s.replayed.size(), events.size());
    return s;
  }();
  return r;
}

// Where a record of the finished file ends (the unfinished file is a prefix of it).
uint64_t record_end(const RecordEntry& rec) {
  return rec.offset + 12 + platform::load_le<uint32_t>(&small_recording().finished[rec.offset + 4]);
}

// The events replayed before the first error must be the first events of the intact recording.
void expect_prefix(const std::vector<StreamEvent>& got, size_t expected_count, const std::string& what) {
  const auto& full = small_recording().replayed;
  ASSERT_EQ(got.size(), expected_count) << what;
  for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(test::same_event(got[i], full[i])) << what << ", event " << i;
}

TEST(TlrcRoundTrip, EveryCutOfAnUnfinishedFileReadsAsAPrefix) {
  const auto& rec = small_recording();
  const Bytes& file = rec.unfinished;
  ASSERT_LT(file.size(), 8u * 1024) << "keep this recording small: every cut is opened";
  test::TempDir dir;
  // One file grown a byte at a time: rewriting a file thousands of times is slow on some file
  // systems.
  const std::string path = dir.file("cut.tlrc");
  std::ofstream grow(path, std::ios::binary);
  for (size_t cut = 0; cut <= file.size(); ++cut) {
    if (cut > 0) {
      grow.put(static_cast<char>(file[cut - 1]));
      grow.flush();
    }
    auto reader = test::open_recording(path);
    const std::string what = "cut at " + std::to_string(cut);
    if (cut < 16) {
      ASSERT_FALSE(reader) << what;
      ASSERT_EQ(reader.error().message(), "invalid tlrc file: file too short") << what;
      continue;
    }
    if (cut < record_end(rec.records[0])) {
      ASSERT_FALSE(reader) << what;
      ASSERT_EQ(reader.error().message(), "invalid tlrc file: no records") << what;
      continue;
    }
    ASSERT_TRUE(reader) << what << ": " << reader.error().message();
    size_t complete = 0;
    while (complete < rec.records.size() && rec.records[complete].kind != 5 &&
           record_end(rec.records[complete]) <= cut) {
      ++complete;
    }
    ASSERT_EQ(reader->records().size(), complete) << what;
    auto back = test::replay(*reader);
    ASSERT_FALSE(back.error) << what << ": " << back.error->message();
    const size_t expected = complete < rec.records.size() ? rec.events_before[complete] : rec.replayed.size();
    expect_prefix(back.events, expected, what);
  }
}

TEST(TlrcRoundTrip, AFlippedBitInAnyRecordIsACheckumErrorAtThatRecord) {
  const auto& rec = small_recording();
  test::TempDir dir;
  for (const bool finished : {true, false}) {
    const Bytes& file = finished ? rec.finished : rec.unfinished;
    // One file changed in place and restored after each case.
    const std::string path = dir.file(finished ? "f.tlrc" : "u.tlrc");
    test::write_file(path, file);
    std::fstream edit(path, std::ios::binary | std::ios::in | std::ios::out);
    for (size_t r = 0; r < rec.records.size(); ++r) {
      const RecordEntry& entry = rec.records[r];
      if (record_end(entry) > file.size() || (!finished && entry.kind == 5)) continue;  // not in this file
      // The checksum field and the payload; a flip in the kind or the length is a framing error
      // of its own, and the reserved bytes are not read.
      for (uint64_t at = entry.offset + 8; at < record_end(entry); ++at) {
        const std::string what = std::string(finished ? "finished" : "unfinished") + ", record kind " +
                                 std::to_string(entry.kind) + ", byte " + std::to_string(at);
        const uint8_t bit = static_cast<uint8_t>(1u << (at % 8));
        auto poke = [&](uint8_t value) {
          edit.seekp(static_cast<std::streamoff>(at));
          edit.put(static_cast<char>(value));
          edit.flush();
        };
        poke(file[at] ^ bit);
        auto reader = test::open_recording(path);
        poke(file[at]);
        // The Meta and Index records are read when the file opens; so are the Layout and Chunk
        // records when the index has to be rebuilt by decoding.
        const bool at_open = entry.kind == 1 || entry.kind == 5 || (!finished && (entry.kind == 2 || entry.kind == 4));
        if (at_open) {
          ASSERT_FALSE(reader) << what;
          ASSERT_EQ(reader.error().kind, RecordError::Kind::Checksum) << what << ": " << reader.error().message();
          ASSERT_EQ(reader.error().offset, entry.offset) << what;
          continue;
        }
        ASSERT_TRUE(reader) << what << ": " << reader.error().message();
        auto back = test::replay(*reader);
        ASSERT_TRUE(back.error) << what;
        ASSERT_EQ(back.error->kind, RecordError::Kind::Checksum) << what << ": " << back.error->message();
        ASSERT_EQ(back.error->offset, entry.offset) << what;
        expect_prefix(back.events, rec.events_before[r], what);
      }
    }
  }
}

}  // namespace
}  // namespace revaz::recording
