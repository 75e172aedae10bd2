/*
 * Checks the bytes TlrcWriter produces by walking them with the helpers here rather than with the
 * reader. The file is a 16-byte header followed by records, each with 12 bytes of framing (kind in
 * the first byte, a 4-byte payload length at +4, a CRC-32 of the payload at +8) and then the
 * payload. A finished file ends with an Index record and a 16-byte trailer whose first 8 bytes
 * hold the Index offset. A Chunk payload is a 4-byte uncompressed size followed by zstd data whose
 * body holds a sample count and then, per sample, a 4-byte tick and the sample bytes: the first
 * sample is stored as it is, and each later one relative to the one before it. WriterFixture uses
 * a 1 MiB buffer, so the file size on disk shows exactly when the writer flushes.
 */
#include "recording/tlrc/tlrc_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/tlrc_files.h"

namespace revaz::recording {
namespace {

using Bytes = std::vector<uint8_t>;
using platform::load_le;

// One record as found by walking the file bytes, independently of the reader.
struct Rec {
  // Offset of the record's first framing byte, so it can be compared with offsets stored in the
  // Index and the trailer.
  uint64_t offset;
  uint8_t kind;
  // The stored checksum, read as it is and not checked here.
  uint32_t crc;
  Bytes payload;
};

// Walks records from byte 16 to `end`; stops at the first that does not fit.
std::vector<Rec> walk(const Bytes& file, size_t end) {
  std::vector<Rec> out;
  size_t at = 16;
  // A record needs at least its 12 framing bytes before the length can be read.
  while (at + 12 <= end) {
    const uint32_t len = load_le<uint32_t>(&file[at + 4]);
    // A payload that runs past `end` stops the walk, so a cut-off tail record is dropped rather
    // than read out of bounds.
    if (at + 12 + len > end) break;
    out.push_back({at, file[at], load_le<uint32_t>(&file[at + 8]), Bytes(file.begin() + at + 12, file.begin() + at + 12 + len)});
    at += 12 + len;
  }
  return out;
}

// Leaves out the 16-byte trailer so that it is not taken for a record.
std::vector<Rec> walk_finished(const Bytes& file) { return walk(file, file.size() - 16); }

Bytes decompress(const Bytes& chunk_payload) {
  // The leading 4 bytes give the uncompressed size, which sizes the output buffer; the zstd frame
  // starts after them.
  const uint32_t u = load_le<uint32_t>(chunk_payload.data());
  Bytes body(u);
  const size_t n = ZSTD_decompress(body.data(), body.size(), chunk_payload.data() + 4, chunk_payload.size() - 4);
  EXPECT_FALSE(ZSTD_isError(n));
  // Trims the buffer to what zstd reports it actually wrote.
  body.resize(n);
  return body;
}

// Standard CRC-32 from zlib with a zero seed, an independent check of the checksum the writer
// stores.
uint32_t zlib_crc(const Bytes& b) { return static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))); }

// One Float channel at offset 0; buf_len sets the sample length, which may be larger than the
// channel, and the tick rate is fixed at 60.
sdk::SharedLayout speed_layout(uint64_t buf_len = 4) {
  sdk::VarHeader v;
  v.type = sdk::VarType::Float;
  v.name = "Speed";
  v.desc = "GPS vehicle speed";
  v.unit = "m/s";
  v.count = 1;
  return sdk::Layout::make({v}, 60, buf_len);
}

StreamEvent frame(Bytes bytes, uint32_t tick) { return StreamEvent::frame(ByteBlock::adopt(std::move(bytes)), tick); }

StreamEvent session(uint32_t update, std::string text) {
  return StreamEvent::session_info(update, std::make_shared<const std::string>(std::move(text)));
}

// Little-endian, low byte first: le32(460) gives {0xCC, 0x01, 0, 0}.
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(TlrcWriter, GoldenBytesOfATinyRecording) {
  test::TempDir dir;
  const StreamEvent events[] = {StreamEvent::layout(speed_layout()), session(3, "WeekendInfo:\n TrackName: spielberg\n"),
                                frame({1, 2, 3, 4}, 100), frame({1, 2, 3, 5}, 101)};
  const Bytes file = test::write_recording(dir, "tiny.tlrc", events);

  const Bytes meta = text(
      "{\"recorder\":\"re-vaz 0.20.0\",\"createdUnix\":1700000000,\"sim\":\"iracing\",\"source\":\"live\","
      "\"tickRate\":60,\"sampleHz\":60}");
  // Zero-pads a string to a fixed field width, as the 32/64/32-byte name, description and unit
  // fields are stored.
  auto fixed = [](const std::string& s, size_t n) {
    Bytes b = text(s);
    b.resize(n, 0);
    return b;
  };
  // A 112-byte layout header followed by one 144-byte variable entry (16 bytes of fields plus 32 +
  // 64 + 32 of text) gives the Layout length of 256.
  Bytes layout = cat({le32(2), le32(1), le32(60), le32(0), le32(0), le32(0), le32(1), le32(112), le32(1), le32(4)});
  layout.resize(112, 0);
  layout = cat({layout, le32(4), le32(0), le32(1), le32(0), fixed("Speed", 32), fixed("GPS vehicle speed", 64),
                fixed("m/s", 32)});
  const Bytes session_payload = cat({le32(3), text("WeekendInfo:\n TrackName: spielberg\n")});
  // Offsets follow from the framing: 16 + 12 + 113 = 141 for Layout, 141 + 12 + 256 = 409 for
  // Session, and 409 + 12 + 39 = 460 for the Chunk (39 = 4-byte counter + 35 bytes of text).
  const Bytes expected_prefix = cat({
      text("TLRC"), {1, 0}, Bytes(10, 0),                                 // file header
      {1, 0, 0, 0}, le32(113), le32(0x26859775), meta,                    // Meta at 16
      {2, 0, 0, 0}, le32(256), le32(0x8B3CBE54), layout,                  // Layout at 141
      {3, 0, 0, 0}, le32(39), le32(0xDC230C6A), session_payload,          // Session at 409
  });
  ASSERT_GT(file.size(), expected_prefix.size());
  ASSERT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(expected_prefix.size())), expected_prefix);

  // The Chunk at 460: its CRC covers the payload; the body is pinned after decompression (the
  // compressed bytes belong to the library).
  const size_t chunk_at = 460;
  ASSERT_EQ(Bytes(file.begin() + chunk_at, file.begin() + chunk_at + 4), (Bytes{4, 0, 0, 0}));
  const uint32_t chunk_len = load_le<uint32_t>(&file[chunk_at + 4]);
  const Bytes chunk_payload(file.begin() + chunk_at + 12, file.begin() + chunk_at + 12 + chunk_len);
  EXPECT_EQ(load_le<uint32_t>(&file[chunk_at + 8]), zlib_crc(chunk_payload));
  // 20 = 4-byte count + 2 × (4-byte tick + 4-byte sample).
  EXPECT_EQ(load_le<uint32_t>(chunk_payload.data()), 20u);
  // The second sample {1,2,3,5} is stored against {1,2,3,4}: the equal bytes give 0 and only the
  // last one differs.
  EXPECT_EQ(decompress(chunk_payload), cat({le32(2), le32(100), {1, 2, 3, 4}, le32(101), {0, 0, 0, 1}}));

  const size_t index_at = chunk_at + 12 + chunk_len;
  // Index entry: first tick 100, last tick 101, chunk offset 460 as a 64-bit value; the trailer
  // gives the Index offset as 64 bits, then the 8-byte tag.
  const Bytes expected_tail = cat({
      {5, 0, 0, 0}, le32(20), le32(0xBC4D231F), le32(1), le32(100), le32(101), le32(460), le32(0),  // Index
      le32(static_cast<uint32_t>(index_at)), le32(0), text("TLRCIDX"), {0},                           // trailer
  });
  EXPECT_EQ(Bytes(file.begin() + static_cast<long>(index_at), file.end()), expected_tail);
}

// With no frames no Chunk is written, but an Index with a zero count still closes the file and the
// trailer still points at it.
TEST(TlrcWriter, EmptyRecordingEndsWithAnEmptyIndex) {
  test::TempDir dir;
  const StreamEvent events[] = {StreamEvent::layout(speed_layout()), session(1, "")};
  const Bytes file = test::write_recording(dir, "empty.tlrc", events);
  const auto recs = walk_finished(file);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].kind, 1);
  EXPECT_EQ(recs[1].kind, 2);
  EXPECT_EQ(recs[2].kind, 3);
  // An empty session text leaves only the 4-byte update counter.
  EXPECT_EQ(recs[2].payload, (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(recs[3].kind, 5);
  EXPECT_EQ(recs[3].payload, Bytes(4, 0));
  EXPECT_EQ(recs[3].crc, 0x2144DF1Cu);
  EXPECT_EQ(load_le<uint64_t>(&file[file.size() - 16]), recs[3].offset);
}

class WriterFixture : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir.file("rec.tlrc");

  // create_new opens a fresh file at `path`; a test calls make at most once, since a second call
  // would create the same file again.
  TlrcWriter make(uint32_t frames_per_chunk = 60) {
    auto file = platform::File::create_new(path);
    EXPECT_TRUE(file);
    auto writer = TlrcWriter::make(BufferedFileWriter(std::move(*file), 1 << 20), test::sample_meta(), frames_per_chunk);
    EXPECT_TRUE(writer);
    return std::move(*writer);
  }
  // File size as seen by the OS, which counts only what the writer has flushed out of its buffer.
  uint64_t on_disk() const { return std::filesystem::file_size(path); }
  Bytes bytes() const { return test::read_file(path); }
};

TEST_F(WriterFixture, StartsWithHeaderAndMetaInTheBuffer) {
  TlrcWriter w = make();
  // 16-byte header + 12 bytes of framing + 113 bytes of Meta JSON = 141, the Layout offset of the
  // golden test: counted as written though still only in the buffer.
  EXPECT_EQ(w.bytes_written(), 16u + 12 + 113);  // 113: the Meta JSON of the golden test
  EXPECT_EQ(w.frames_written(), 0u);
  EXPECT_EQ(on_disk(), 0u);  // nothing handed to the OS before the first chunk
}

TEST_F(WriterFixture, SixtiethSampleWritesTheChunkAtOnce) {
  TlrcWriter w = make(60);
  ASSERT_TRUE(w.write_event(StreamEvent::layout(speed_layout())));
  ASSERT_TRUE(w.write_event(session(1, "x: 1\n")));
  for (uint32_t i = 0; i < 59; ++i) ASSERT_TRUE(w.write_event(frame({uint8_t(i), 1, 2, 3}, 1000 + i)));
  // Fifty-nine samples sit in the open chunk, and all records so far are still in the buffer.
  EXPECT_EQ(on_disk(), 0u);
  const uint64_t before = w.bytes_written();
  ASSERT_TRUE(w.write_event(frame({59, 1, 2, 3}, 1059)));
  EXPECT_GT(w.bytes_written(), before);
  // Completing a chunk flushes the writer, so a crash afterwards keeps every full chunk.
  EXPECT_EQ(on_disk(), w.bytes_written());  // the chunk and everything before it reached the OS
  EXPECT_EQ(w.frames_written(), 60u);

  const uint64_t after = w.bytes_written();
  ASSERT_TRUE(w.write_event(frame({9, 9, 9, 9}, 1060)));  // opens the next chunk
  // The 61st sample only starts a chunk in memory, and bytes_written does not count open chunks.
  EXPECT_EQ(w.bytes_written(), after);
  EXPECT_EQ(on_disk(), after);
  ASSERT_TRUE(std::move(w).finish());

  const Bytes file = bytes();
  const auto recs = walk_finished(file);
  // Meta, Layout, Session, two chunks and Index.
  ASSERT_EQ(recs.size(), 6u);
  ASSERT_EQ(recs[3].kind, 4);
  const Bytes first = decompress(recs[3].payload);
  // The uncompressed size: 4 + 60 × (4-byte tick + 4-byte sample) = 484.
  EXPECT_EQ(load_le<uint32_t>(recs[3].payload.data()), 484u);  // 4 + 60 x (4 + 4)
  EXPECT_EQ(load_le<uint32_t>(first.data()), 60u);
  // Bytes 0–3 are the count and 4–7 the first tick, so the first sample starts at byte 8.
  EXPECT_EQ(Bytes(first.begin() + 8, first.begin() + 12), (Bytes{0, 1, 2, 3}));  // first sample as it is
  // Sample {1,1,2,3} at byte 16 (after its tick at 12) stored against {0,1,2,3} leaves 1 only in
  // the first byte.
  EXPECT_EQ(Bytes(first.begin() + 16, first.begin() + 20), (Bytes{1, 0, 0, 0}));  // then deltas
  const Bytes second = decompress(recs[4].payload);
  // A chunk does not depend on the one before it, so it decodes on its own.
  EXPECT_EQ(second, cat({le32(1), le32(1060), {9, 9, 9, 9}}));  // a new chunk starts from zeros

  const auto index = walk_finished(file)[5];
  // Each 16-byte entry is first tick, last tick, then the chunk offset as 64 bits.
  EXPECT_EQ(index.payload, cat({le32(2), le32(1000), le32(1059), le32(static_cast<uint32_t>(recs[3].offset)), le32(0),
                                le32(1060), le32(1060), le32(static_cast<uint32_t>(recs[4].offset)), le32(0)}));
}

TEST_F(WriterFixture, IdenticalSamplesGiveZeroDeltas) {
  TlrcWriter w = make(60);
  // A 6-byte sample for a 4-byte channel: samples are stored whole, including bytes no channel
  // covers.
  ASSERT_TRUE(w.write_event(StreamEvent::layout(speed_layout(6))));
  ASSERT_TRUE(w.write_event(frame({1, 2, 3, 4, 5, 6}, 1)));
  ASSERT_TRUE(w.write_event(frame({1, 2, 3, 4, 5, 6}, 2)));
  ASSERT_TRUE(std::move(w).finish());
  const auto recs = walk_finished(bytes());
  // Meta, Layout and the chunk, with no Session record; an identical second sample becomes six
  // zero bytes.
  EXPECT_EQ(decompress(recs[2].payload), cat({le32(2), le32(1), {1, 2, 3, 4, 5, 6}, le32(2), Bytes(6, 0)}));
}

// frames_per_chunk is clamped to 1..600; writing used + 1 samples of 1 byte each must give one
// full chunk and one chunk holding a single sample.
TEST_F(WriterFixture, SamplesPerChunkAreClamped) {
  struct Case {
    uint32_t asked;
    uint32_t used;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {60, 60}, {600, 600}, {601, 600}, {UINT32_MAX, 600}};
  for (const auto& c : cases) {
    test::TempDir d;
    auto file = platform::File::create_new(d.file("c.tlrc"));
    ASSERT_TRUE(file);
    auto w = TlrcWriter::make(BufferedFileWriter(std::move(*file), 4096), test::sample_meta(), c.asked);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->frames_per_chunk(), c.used) << c.asked;
    ASSERT_TRUE(w->write_event(StreamEvent::layout(sdk::Layout::make({}, 60, 1))));
    for (uint32_t i = 0; i < c.used + 1; ++i) ASSERT_TRUE(w->write_event(frame({uint8_t(i)}, i)));
    ASSERT_TRUE(std::move(*w).finish());
    const auto recs = walk_finished(test::read_file(d.file("c.tlrc")));
    ASSERT_EQ(recs.size(), 5u) << c.asked;  // Meta, Layout, a full chunk, one of 1 sample, Index
    // Each sample costs 5 bytes (4-byte tick + 1 byte), so a chunk of 600 holds 4 + 3000 = 3004
    // bytes.
    EXPECT_EQ(load_le<uint32_t>(recs[2].payload.data()), 4 + c.used * 5) << c.asked;
    EXPECT_EQ(load_le<uint32_t>(recs[3].payload.data()), 9u) << c.asked;
  }
}

// Layout and session events close the open chunk before they are written, so every chunk holds
// samples of a single layout; a disconnect closes it too.
TEST_F(WriterFixture, ChunksBreakAtLayoutAndSessionEvents) {
  TlrcWriter w = make(60);
  ASSERT_TRUE(w.write_event(StreamEvent::layout(speed_layout(4))));
  ASSERT_TRUE(w.write_event(session(1, "a")));
  for (uint32_t i = 0; i < 10; ++i) ASSERT_TRUE(w.write_event(frame({1, 1, 1, 1}, i)));
  ASSERT_TRUE(w.write_event(session(2, "b")));
  ASSERT_TRUE(w.write_event(session(3, "c")));  // two in a row: no chunk between them
  for (uint32_t i = 10; i < 15; ++i) ASSERT_TRUE(w.write_event(frame({2, 2, 2, 2}, i)));
  ASSERT_TRUE(w.write_event(StreamEvent::layout(speed_layout(8))));
  auto wrong = w.write_event(frame({1, 2, 3, 4}, 15));  // checked against the new size
  ASSERT_FALSE(wrong);
  // A rejected frame changes nothing, so the next frames of the right size are still accepted.
  EXPECT_EQ(wrong.error().message(), "invalid tlrc file: frame of 4 bytes, layout says 8");
  for (uint32_t i = 15; i < 18; ++i) ASSERT_TRUE(w.write_event(frame(Bytes(8, 3), i)));
  ASSERT_TRUE(w.write_event(StreamEvent::disconnected()));
  const uint64_t after_disconnect = w.bytes_written();
  ASSERT_TRUE(w.write_event(StreamEvent::disconnected()));  // nothing open: nothing written
  EXPECT_EQ(w.bytes_written(), after_disconnect);
  EXPECT_EQ(on_disk(), after_disconnect);
  EXPECT_EQ(w.frames_written(), 18u);
  ASSERT_TRUE(std::move(w).finish());

  const Bytes file = bytes();
  const auto recs = walk_finished(file);
  std::string kinds;
  for (const auto& r : recs) kinds += char('0' + r.kind);
  // Meta, Layout, Session a, a chunk of 10, Sessions b and c, a chunk of 5, the new Layout, a
  // chunk of 3, Index.
  EXPECT_EQ(kinds, "1234334245");
  std::vector<uint32_t> counts;
  for (const auto& r : recs) {
    if (r.kind == 4) counts.push_back(load_le<uint32_t>(decompress(r.payload).data()));
  }
  EXPECT_EQ(counts, (std::vector<uint32_t>{10, 5, 3}));
  const Rec& index = recs.back();
  // A 4-byte count + 3 entries × 16 bytes.
  ASSERT_EQ(index.payload.size(), 4u + 3 * 16);
  size_t k = 0;
  for (const auto& r : recs) {
    if (r.kind == 4) {
      // The offset sits 8 bytes into each entry, after the two ticks.
      EXPECT_EQ(load_le<uint64_t>(&index.payload[4 + 16 * k++ + 8]), r.offset);
    }
  }
  EXPECT_EQ(load_le<uint64_t>(&file[file.size() - 16]), index.offset);
}

// Neither a frame before any layout nor one whose length differs from the layout's sample length
// is written or counted.
TEST_F(WriterFixture, RefusesSamplesItCannotPlace) {
  TlrcWriter w = make();
  auto early = w.write_event(frame({1, 2, 3, 4}, 1));
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().message(), "invalid tlrc file: frame before layout");
  ASSERT_TRUE(w.write_event(StreamEvent::layout(speed_layout(4))));
  auto wrong = w.write_event(frame({1, 2, 3}, 1));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "invalid tlrc file: frame of 3 bytes, layout says 4");
  EXPECT_EQ(w.frames_written(), 0u);
}

// A layout is checked before any byte is written: bufLen must be 1..1048576, numVars at most 8192,
// and each variable must lie inside the sample; the same writer stays usable after each refusal.
TEST_F(WriterFixture, RefusesALayoutNoReaderWouldAccept) {
  sdk::VarHeader outside;
  outside.type = sdk::VarType::Double;
  outside.offset = 4;
  // A Double at offset 4 runs past the end of an 8-byte sample.
  outside.count = 1;
  struct Case {
    sdk::SharedLayout layout;
    const char* reason;
  };
  const Case cases[] = {
      {sdk::Layout::make({}, 60, 0), "unrealistic bufLen 0"},
      {sdk::Layout::make({}, 60, 1048577), "unrealistic bufLen 1048577"},
      {sdk::Layout::make(std::vector<sdk::VarHeader>(8193), 60, 8), "unrealistic numVars 8193"},
      {sdk::Layout::make({outside}, 60, 8), "variable #0 lies outside the frame buffer"},
  };
  TlrcWriter w = make();
  const uint64_t before = w.bytes_written();
  for (const auto& c : cases) {
    auto r = w.write_event(StreamEvent::layout(c.layout));
    ASSERT_FALSE(r) << c.reason;
    EXPECT_EQ(r.error().kind, RecordError::Kind::InvalidFormat);
    EXPECT_EQ(r.error().reason, c.reason);
    EXPECT_EQ(w.bytes_written(), before) << "nothing written for " << c.reason;
  }
}

// A writer destroyed without finish keeps the chunks it already flushed and loses the open one; no
// Index or trailer follows.
TEST_F(WriterFixture, DroppedWriterLeavesCompleteChunksAndLosesTheOpenOne) {
  {
    // Four samples per chunk: ten samples give two full chunks and two samples left open.
    TlrcWriter w = make(4);
    ASSERT_TRUE(w.write_event(StreamEvent::layout(speed_layout(4))));
    for (uint32_t i = 0; i < 10; ++i) ASSERT_TRUE(w.write_event(frame({uint8_t(i), 0, 0, 0}, i)));
  }
  const Bytes file = bytes();
  // Without a trailer the whole file is walked.
  const auto recs = walk(file, file.size());
  std::string kinds;
  for (const auto& r : recs) kinds += char('0' + r.kind);
  EXPECT_EQ(kinds, "1244");  // samples 8 and 9 were still open
  // The file ends exactly at the last full chunk, with no partial record after it.
  EXPECT_EQ(recs.back().offset + 12 + recs.back().payload.size(), file.size());
}

}  // namespace
}  // namespace revaz::recording
