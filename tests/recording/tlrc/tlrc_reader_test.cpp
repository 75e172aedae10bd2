/*
 * Checks TlrcReader on files built byte by byte. Opening checks the file header, the record kinds
 * and that the first record is Meta. When a trailer is present, the chunk index comes from the
 * last Index record; otherwise it is rebuilt by decoding chunks. next_event then walks the records
 * one at a time and yields Layout, SessionInfo and Frame events. A bad record gives an error, the
 * walk goes on to the next record, and the end comes back as an empty optional on every further
 * call.
 */
#include "recording/tlrc/tlrc_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "recording/tlrc/tlrc_chunk_codec.h"
#include "recording/tlrc/tlrc_index.h"
#include "recording/tlrc/tlrc_layout_record.h"
#include "support/temp_dir.h"
#include "support/tlrc_files.h"

namespace revaz::recording {
namespace {

using Bytes = std::vector<uint8_t>;
using platform::load_le;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

const std::string kMetaJson =
    "{\"recorder\":\"re-vaz 0.20.0\",\"createdUnix\":1700000000,\"sim\":\"iracing\",\"source\":\"live\",\"tickRate\":60,"
    "\"sampleHz\":60}";

// Builds files record by record, with correct checksums unless told otherwise.
struct FileBuilder {
  // Magic, version 1 and eleven zero bytes, written by hand rather than by tlrc_file_header.
  Bytes bytes = {'T', 'L', 'R', 'C', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The byte offset of each record header in the order added, used for index entries and the
  // trailer.
  std::vector<uint64_t> offsets;

  FileBuilder& record(uint8_t kind, const Bytes& payload) {
    offsets.push_back(bytes.size());
    Bytes head(12, 0);
    head[0] = kind;
    platform::store_le<uint32_t>(&head[4], static_cast<uint32_t>(payload.size()));
    // The checksum comes from zlib directly, so the files do not depend on the code under test for
    // their CRC.
    platform::store_le<uint32_t>(&head[8], static_cast<uint32_t>(crc32(0, payload.data(), static_cast<uInt>(payload.size()))));
    bytes.insert(bytes.end(), head.begin(), head.end());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return *this;
  }
  // Kinds used here: 1 Meta, 2 Layout, 3 session, 4 chunk, 5 Index.
  FileBuilder& meta() { return record(1, text(kMetaJson)); }
  FileBuilder& layout(uint64_t buf_len) {
    // A layout with no variables and the given sample length.
    return record(2, *encode_layout_record(*sdk::Layout::make({}, 60, buf_len)));
  }
  // A chunk of samples of `size` bytes filled with the tick's low byte.
  FileBuilder& chunk(uint64_t size, uint32_t first_tick, uint32_t count) {
    // The body is a u32 count, then for each sample a u32 tick and the sample XORed with the
    // previous one (zeros for the first). With size 3 and ticks 100 and 101, the deltas are 0x64
    // then 0x01 in each byte.
    Bytes body(4, 0);
    platform::store_le<uint32_t>(body.data(), count);
    Bytes prev(size, 0);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t tick = first_tick + k;
      Bytes t(4);
      platform::store_le<uint32_t>(t.data(), tick);
      body.insert(body.end(), t.begin(), t.end());
      Bytes cur(size, static_cast<uint8_t>(tick));
      for (size_t i = 0; i < size; ++i) body.push_back(cur[i] ^ prev[i]);
      prev = cur;
    }
    Bytes payload;
    EXPECT_TRUE(encode_chunk_payload(body, payload));
    return record(4, payload);
  }
  FileBuilder& index(const std::vector<TlrcIndexEntry>& entries) {
    Bytes payload;
    EXPECT_TRUE(encode_index_payload(entries, payload));
    return record(5, payload);
  }
  FileBuilder& trailer() {
    Bytes t(8);
    // Points at the last record added, which is the Index when index() came just before; with no
    // records the offset is 0.
    platform::store_le<uint64_t>(t.data(), offsets.empty() ? 0 : offsets.back());
    bytes.insert(bytes.end(), t.begin(), t.end());
    const Bytes tag = {'T', 'L', 'R', 'C', 'I', 'D', 'X', 0};
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    return *this;
  }
};

// Gives "opened" on success so that cases can compare a single string.
std::string open_error(const test::TempDir& dir, const Bytes& file) {
  auto r = test::open_bytes(dir, file);
  return r ? std::string("opened") : r.error().message();
}

TEST(TlrcReader, RefusesFilesThatAreNotRecordings) {
  test::TempDir dir;
  Bytes v2 = FileBuilder().meta().bytes;
  v2[4] = 2;
  Bytes bad_magic = FileBuilder().meta().bytes;
  bad_magic[3] = 'X';
  Bytes kind0 = FileBuilder().meta().bytes;
  const size_t second = kind0.size();
  // Twelve zero bytes form a record header with kind 0, length 0 and checksum 0 at byte `second`.
  kind0.resize(second + 12, 0);
  Bytes kind6 = FileBuilder().meta().record(6, Bytes{1}).bytes;
  const Bytes header = FileBuilder().bytes;
  const Bytes meta_only = FileBuilder().meta().bytes;
  struct Case {
    const char* name;
    Bytes file;
    std::string message;
  };
  // Fewer than 16 bytes is too short, and a record missing its last byte is not counted. Without a
  // trailer, chunks are decoded at open, so a chunk before any layout already fails there.
  const Case cases[] = {
      {"empty", {}, "invalid tlrc file: file too short"},
      {"15 bytes", Bytes(header.begin(), header.begin() + 15), "invalid tlrc file: file too short"},
      {"header only", header, "invalid tlrc file: no records"},
      {"header and a cut record", Bytes(meta_only.begin(), meta_only.end() - 1), "invalid tlrc file: no records"},
      {"bad magic", bad_magic, "invalid tlrc file: bad magic"},
      {"version 2", v2, "unsupported tlrc version 2"},
      {"kind 0", kind0, "invalid tlrc file: unknown record kind 0 at byte " + std::to_string(second)},
      {"kind 6", kind6, "invalid tlrc file: unknown record kind 6 at byte " + std::to_string(second)},
      {"layout first", FileBuilder().layout(4).meta().bytes, "invalid tlrc file: first record is not Meta"},
      {"meta refused", FileBuilder().record(1, text("{}")).bytes, "invalid tlrc file: meta: missing field `recorder`"},
      {"chunk before layout, unfinished", FileBuilder().meta().chunk(4, 1, 2).bytes,
       "invalid tlrc file: chunk before layout"},
      {"index too short", FileBuilder().meta().record(5, Bytes{0, 0}).trailer().bytes, "invalid tlrc file: short index"},
  };
  for (const auto& c : cases) EXPECT_EQ(open_error(dir, c.file), c.message) << c.name;
}

TEST(TlrcReader, OpensFromTheIndexRecordWithoutDecodingChunks) {
  test::TempDir dir;
  // The chunk cannot be decoded (no layout before it) and the Index says so nothing: a finished
  // file opens from its Index alone.
  FileBuilder b;
  b.meta().chunk(4, 7, 3);
  // The entry claims ticks 70 to 79 for a chunk holding 7 to 9; the index is taken as written, and
  // the entry reports record number 1 instead of the byte offset.
  b.index({{b.offsets[1], 70, 79}}).trailer();
  auto reader = test::open_bytes(dir, b.bytes);
  ASSERT_TRUE(reader) << reader.error().message();
  EXPECT_EQ(reader->chunk_index(), (std::vector<ChunkIndexEntry>{{1, 70, 79}}));
  EXPECT_EQ(reader->meta(), test::sample_meta());
  // Meta gives no event, so the first call reaches the chunk and fails, and the next call is the
  // end.
  auto next = reader->next_event();
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().message(), "invalid tlrc file: chunk before layout");
  auto end = reader->next_event();
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->has_value());
}

TEST(TlrcReader, RebuildsTheIndexWhenItsCountDiffers) {
  test::TempDir dir;
  FileBuilder b;
  // Records are numbered meta 0, layout 1, chunks 2 to 4, index 5; the rebuilt entries carry
  // record number, first tick and last tick.
  b.meta().layout(2).chunk(2, 10, 5).chunk(2, 20, 0).chunk(2, 30, 2);
  b.index({{0, 1, 1}}).trailer();  // one entry for three chunks
  auto reader = test::open_bytes(dir, b.bytes);
  ASSERT_TRUE(reader) << reader.error().message();
  // The chunk without samples gets no entry.
  EXPECT_EQ(reader->chunk_index(), (std::vector<ChunkIndexEntry>{{2, 10, 14}, {4, 30, 31}}));
}

TEST(TlrcReader, OnlyTheLastIndexRecordCounts) {
  test::TempDir dir;
  FileBuilder b;
  // The one-byte Index record in the middle is not decoded at open; ticks 5 to 6 come from the
  // last Index rather than the chunk's real tick 10.
  b.meta().layout(2).record(5, Bytes{9}).chunk(2, 10, 1);
  b.index({{0, 5, 6}}).trailer();
  auto reader = test::open_bytes(dir, b.bytes);
  ASSERT_TRUE(reader) << reader.error().message();
  EXPECT_EQ(reader->chunk_index(), (std::vector<ChunkIndexEntry>{{3, 5, 6}}));
  auto events = test::replay(*reader);
  EXPECT_FALSE(events.error);
  EXPECT_EQ(events.events.size(), 2u);
}

TEST(TlrcReader, ReplaysOneRecordAtATime) {
  test::TempDir dir;
  FileBuilder b;
  // Session payloads are a u32 update number followed by text; {6,0,0,0} is update 6 with empty
  // text. The file has six records and no trailer.
  b.meta().layout(3).record(3, Bytes{5, 0, 0, 0, 'a'}).chunk(3, 100, 60).record(3, Bytes{6, 0, 0, 0}).chunk(3, 160, 2);
  auto reader = test::open_bytes(dir, b.bytes);
  ASSERT_TRUE(reader) << reader.error().message();
  EXPECT_EQ(reader->records().size(), 6u);

  auto all = test::replay(*reader);
  ASSERT_FALSE(all.error) << all.error->message();
  ASSERT_EQ(all.events.size(), 1u + 1 + 60 + 1 + 2);
  EXPECT_EQ(all.events[0].kind(), StreamEvent::Kind::Layout);
  const auto* s = all.events[1].get_if<StreamEvent::SessionInfo>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->update, 5u);
  EXPECT_EQ(*s->text, "a");
  for (uint32_t k = 0; k < 60; ++k) {
    const auto* f = all.events[2 + k].get_if<StreamEvent::Frame>();
    ASSERT_NE(f, nullptr) << k;
    EXPECT_EQ(f->tick, 100 + k);
    EXPECT_EQ(f->sample.size(), 3u);
    // The chunk builder fills each sample with its tick's low byte, and 100 + k stays below 256.
    EXPECT_EQ(f->sample.data()[2], static_cast<uint8_t>(100 + k));
  }
  // Event 62 is the second session record, after 1 + 1 + 60 earlier events.
  EXPECT_EQ(all.events[62].get_if<StreamEvent::SessionInfo>()->text->size(), 0u);
  EXPECT_EQ(all.events[64].get_if<StreamEvent::Frame>()->tick, 161u);
  // After the end, further calls keep reporting the end.
  for (int i = 0; i < 2; ++i) {
    auto end = reader->next_event();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->has_value());
  }
}

TEST(TlrcReader, EmptyPayloadsAreReadAndJudgedByTheirDecoder) {
  test::TempDir dir;
  auto reader = test::open_bytes(dir, FileBuilder().meta().layout(2).record(3, {}).record(4, {}).bytes);
  ASSERT_TRUE(reader.has_value() == false);
  EXPECT_EQ(reader.error().message(), "invalid tlrc file: short chunk");  // the index is rebuilt by decoding

  FileBuilder b;
  b.meta().layout(2).record(3, {}).record(4, {});
  // The entry pointing at the empty chunk lets the file open without decoding it.
  b.index({{b.offsets[3], 0, 0}}).trailer();
  auto finished = test::open_bytes(dir, b.bytes);
  ASSERT_TRUE(finished) << finished.error().message();
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    auto next = finished->next_event();
    seen.push_back(!next ? next.error().message() : next->has_value() ? "event" : "end");
  }
  // The layout gives an event; an empty session payload and an empty chunk each fail on their own;
  // then the end follows.
  EXPECT_EQ(seen, (std::vector<std::string>{"event", "invalid tlrc file: short session record",
                                            "invalid tlrc file: short chunk", "end"}));
}

TEST(TlrcReader, EventsOutliveTheReader) {
  test::TempDir dir;
  std::vector<StreamEvent> kept;
  {
    // The five-byte samples of tick 3 are filled with 3, which data()[4] reads after the reader is
    // gone.
    auto reader = test::open_bytes(dir, FileBuilder().meta().layout(5).chunk(5, 1, 3).bytes);
    ASSERT_TRUE(reader);
    kept = test::replay(*reader).events;
  }
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].get_if<StreamEvent::Layout>()->layout->sample_len(), 5u);
  EXPECT_EQ(kept[3].get_if<StreamEvent::Frame>()->sample.data()[4], 3);
}

TEST(TlrcReader, AfterAFailedRecordReplayGoesOnWithTheLastGoodLayout) {
  test::TempDir dir;
  FileBuilder b;
  // Records: meta 0, layout(2) 1, chunk 2, layout(3) 3, chunk 4, a two-byte session 5, chunk 6,
  // index 7.
  b.meta().layout(2).chunk(2, 1, 1).layout(3).chunk(2, 2, 1).record(3, Bytes{1, 0}).chunk(2, 3, 1);
  b.index({{b.offsets[2], 1, 1}, {b.offsets[4], 2, 2}, {b.offsets[6], 3, 3}}).trailer();
  Bytes file = b.bytes;
  // Past the 12-byte record header, byte 40 of the payload is in the zeroed part of the SDK
  // header; flipping a bit there breaks only the checksum.
  file[b.offsets[3] + 12 + 40] ^= 0x10;  // damages the second layout's payload
  auto reader = test::open_bytes(dir, file);
  ASSERT_TRUE(reader) << reader.error().message();

  std::vector<std::string> seen;
  for (;;) {
    auto next = reader->next_event();
    if (!next) {
      seen.push_back(next.error().message());
      // An error covers only that record, so the loop keeps asking for events.
      continue;
    }
    if (!next->has_value()) break;
    const auto& e = **next;
    if (const auto* f = e.get_if<StreamEvent::Frame>()) {
      seen.push_back("frame " + std::to_string(f->tick) + " of " + std::to_string(f->sample.size()));
    } else {
      seen.push_back(e.kind() == StreamEvent::Kind::Layout ? "layout" : "session");
    }
  }
  const std::vector<std::string> expected = {
      "layout",
      "frame 1 of 2",
      "checksum mismatch in tlrc file at byte " + std::to_string(b.offsets[3]),
      "frame 2 of 2",  // decoded with the layout before the damaged one
      "invalid tlrc file: short session record",
      "frame 3 of 2",
  };
  EXPECT_EQ(seen, expected);
}

TEST(TlrcReader, TrailerDecidesWhereRecordsEnd) {
  test::TempDir dir;
  FileBuilder b;
  b.meta().layout(2).chunk(2, 1, 4);
  // 16 bytes that end in the trailer's tag but point nowhere: still not scanned as records (as
  // a record header they would be an unknown kind).
  Bytes fake = b.bytes;
  // The offset bytes 0x0909… point beyond the file, yet the tag alone makes the reader treat these
  // bytes as a trailer.
  const Bytes tail = {9, 9, 9, 9, 9, 9, 9, 9, 'T', 'L', 'R', 'C', 'I', 'D', 'X', 0};
  fake.insert(fake.end(), tail.begin(), tail.end());
  auto reader = test::open_bytes(dir, fake);
  ASSERT_TRUE(reader) << reader.error().message();
  // Meta, layout and chunk only; with no usable Index, the chunk index is rebuilt from the chunk.
  EXPECT_EQ(reader->records().size(), 3u);
  EXPECT_EQ(reader->chunk_index(), (std::vector<ChunkIndexEntry>{{2, 1, 4}}));

  // Without the tag, the same 16 bytes are read as a record.
  fake.back() = 1;
  EXPECT_EQ(open_error(dir, fake), "invalid tlrc file: unknown record kind 9 at byte " + std::to_string(b.bytes.size()));
}

TEST(TlrcReader, FinishedFileWithItsTrailerCutShortStillOpens) {
  test::TempDir dir;
  FileBuilder b;
  b.meta().layout(2).chunk(2, 1, 4);
  // An index offset whose low byte is a valid kind, so that a cut trailer would look like the
  // header of an empty record if taken for one.
  size_t pad = (3 + 256 - (b.bytes.size() + 12) % 256) % 256;
  // Keeps the padding session payload at 4 bytes or more, like the accepted four-byte session
  // payload above.
  if (pad < 4) pad += 256;
  b.record(3, Bytes(pad, 0));
  // bytes.size() is now the Index record's offset, whose low byte is the trailer's first byte.
  ASSERT_EQ(b.bytes.size() % 256, 3u);
  b.index({{b.offsets[2], 1, 4}}).trailer();
  const size_t full = b.bytes.size();
  for (size_t cut = 1; cut < 16; ++cut) {
    const Bytes file(b.bytes.begin(), b.bytes.end() - static_cast<long>(cut));
    auto reader = test::open_bytes(dir, file);
    ASSERT_TRUE(reader) << cut << ": " << reader.error().message();
    // The last record found is the Index: 16 trailer bytes, a 12-byte header and a 20-byte payload
    // for one entry lie before the end.
    EXPECT_EQ(reader->records().back().offset, full - 16 - 12 - 20) << cut;
    EXPECT_EQ(reader->chunk_index(), (std::vector<ChunkIndexEntry>{{2, 1, 4}})) << cut;
  }
}

}  // namespace
}  // namespace revaz::recording
