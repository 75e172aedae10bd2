/*
 * Checks the fixed byte layouts of the tlrc container. The 16-byte file header comes first. Each
 * record starts with a 12-byte header that holds a kind byte, three reserved bytes, a
 * little-endian length and the payload's CRC-32. The 16-byte trailer holds an offset followed by a
 * tag. The prefix check tells a trailer cut short apart from other bytes at the end of a file.
 */
#include "recording/tlrc/tlrc_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace revaz::recording {
namespace {

TEST(TlrcFormat, FileHeaderIsMagicVersionOneAndZeros) {
  const auto h = tlrc_file_header();
  // Four magic bytes, then version 1 at byte 4, then eleven zero bytes.
  const std::vector<uint8_t> expected = {'T', 'L', 'R', 'C', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.end()), expected);
}

TEST(TlrcFormat, Crc32IsZlibs) {
  const std::vector<uint8_t> zeros(4, 0);
  // The CRC must match zlib's, because files checked elsewhere are written with zlib's crc32.
  EXPECT_EQ(tlrc_crc32(zeros), 0x2144DF1Cu);
  const std::string check = "123456789";
  EXPECT_EQ(tlrc_crc32({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0xCBF43926u);
  // An empty span gives 0, the same as zlib's crc32 over no bytes.
  EXPECT_EQ(tlrc_crc32({}), 0u);
}

TEST(TlrcFormat, RecordHeaderRoundTripsAndIgnoresReservedBytes) {
  const std::vector<uint8_t> payload(300, 7);
  // frame takes the length and checksum from the payload; the kind Chunk is stored as byte 4.
  auto h = TlrcRecordHeader::frame(TlrcRecordKind::Chunk, payload);
  ASSERT_TRUE(h);
  auto bytes = h->encode();
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
  // 300 is 0x012C, so byte 4 holds 0x2C, byte 5 holds 0x01, and the higher length bytes are zero.
  EXPECT_EQ(bytes[4] | (bytes[5] << 8), 300);
  // Filling the reserved bytes shows that decode neither checks them nor mixes them into kind or
  // length.
  bytes[1] = bytes[2] = bytes[3] = 0xEE;
  const auto back = TlrcRecordHeader::decode(bytes);
  EXPECT_EQ(back.kind, 4);
  EXPECT_EQ(back.length, 300u);
  EXPECT_EQ(back.crc, tlrc_crc32(payload));
}

TEST(TlrcFormat, PayloadOfFourGibibytesCannotBeFramed) {
  const uint8_t byte = 0;
  // Only the length is looked at before the refusal; the bytes beyond the first are never read.
  const std::span<const uint8_t> huge(&byte, size_t{1} << 32);
  auto h = TlrcRecordHeader::frame(TlrcRecordKind::Session, huge);
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().message(), "invalid tlrc file: record too large");
}

TEST(TlrcFormat, RecordKinds) {
  // Only kinds 1 through 5 are known; 0 and 6 to 255 must be refused.
  for (int k = 0; k < 256; ++k) EXPECT_EQ(is_tlrc_record_kind(static_cast<uint8_t>(k)), k >= 1 && k <= 5) << k;
}

TEST(TlrcFormat, TrailerAndItsPrefixes) {
  const auto t = tlrc_trailer(0x0102030405060708ull);
  // The offset is written little-endian in eight bytes, followed by the tag bytes.
  const std::vector<uint8_t> expected = {8, 7, 6, 5, 4, 3, 2, 1, 'T', 'L', 'R', 'C', 'I', 'D', 'X', 0};
  EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.end()), expected);
  EXPECT_TRUE(is_tlrc_trailer(t));

  // Every strict prefix counts as a cut trailer, including the empty one.
  for (size_t n = 0; n < kTlrcTrailerSize; ++n) {
    EXPECT_TRUE(is_tlrc_trailer_prefix(std::span<const uint8_t>(t).first(n))) << n;
  }
  EXPECT_FALSE(is_tlrc_trailer_prefix(t)) << "a whole trailer is not a cut one";

  struct Case {
    std::vector<uint8_t> bytes;
    bool prefix;
  };
  // The offset bytes may hold anything; only the tag bytes that are present must match, so "TLRX"
  // fails and fourteen bytes ending in zeros fail.
  const Case cases[] = {
      {{9, 9, 9, 9, 9, 9, 9, 9, 'T', 'L', 'R', 'C'}, true},
      {{9, 9, 9, 9, 9, 9, 9, 9, 'T', 'L', 'R', 'X'}, false},
      {{9, 9, 9, 9, 9, 9, 9, 9, 'T', 'L', 'R', 'C', 'I', 'D', 'X'}, true},
      {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_tlrc_trailer_prefix(c.bytes), c.prefix);
  auto not_trailer = t;
  // Changing the tag's last byte makes the whole trailer fail the check.
  not_trailer[15] = 1;
  EXPECT_FALSE(is_tlrc_trailer(not_trailer));
}

}  // namespace
}  // namespace revaz::recording
