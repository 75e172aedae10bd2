/*
 * Checks SdkHeader::parse and to_bytes against a 112-byte little-endian layout. The layout has ten
 * int32 fields at offsets 0 to 36 and eight reserved bytes at 40. Four 16-byte slots start at 48,
 * each holding a tick count, a buffer offset and eight reserved bytes. Synthetic headers come from
 * distinct_header via put_i32, so a swapped or misplaced field shows up as a wrong value. The
 * tests cover exact decoding, the length check, the order in which field checks report,
 * re-encoding with cleared reserved bytes, and two recorded images.
 */
#include "sdk/sdk_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/test_data.h"

namespace revaz::sdk {
namespace {

// Writes v at offset at as four little-endian bytes of its unsigned bit pattern, so negatives keep
// their two's-complement form: -2000 is 0xFFFFF830 and becomes 30 F8 FF FF. The caller must keep
// at + 4 within b.
void put_i32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// A header whose every field and slot holds a distinct value, to catch swapped fields.
std::vector<uint8_t> distinct_header() {
  // The zero fill leaves bytes 40 to 47 and the last eight bytes of each slot at zero, which
  // EncodesBackWithZeroReservedBytes uses as its expected encoding.
  std::vector<uint8_t> b(SdkHeader::kSize, 0);
  // Field f sits at 4 * f and gets 100 + f, so ver is 100 and bufLen is 109; numBuf, field 8, gets
  // 108 here until the next line replaces it.
  for (int f = 0; f < 10; ++f) put_i32(b, 4 * f, 100 + f);
  put_i32(b, 32, 3);  // numBuf must stay within 0..4
  // Slot k starts at 48 + 16 * k, with its tick count in the first four bytes and its buffer
  // offset in the next four.
  for (int k = 0; k < 4; ++k) {
    put_i32(b, 48 + 16 * k, 1000 + k);
    put_i32(b, 52 + 16 * k, -2000 - k);  // slots are never checked, negative included
  }
  return b;
}

TEST(SdkHeader, DecodesEveryFieldInPlace) {
  const auto h = SdkHeader::parse(distinct_header());
  ASSERT_TRUE(h) << h.error().debug();
  EXPECT_EQ(h->ver, 100);
  EXPECT_EQ(h->status, 101);
  EXPECT_EQ(h->tickRate, 102);
  EXPECT_EQ(h->sessionInfoUpdate, 103);
  EXPECT_EQ(h->sessionInfoLen, 104);
  EXPECT_EQ(h->sessionInfoOffset, 105);
  EXPECT_EQ(h->numVars, 106);
  EXPECT_EQ(h->varHeaderOffset, 107);
  EXPECT_EQ(h->numBuf, 3);
  EXPECT_EQ(h->bufLen, 109);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(h->varBuf[k].tickCount, 1000 + k);
    EXPECT_EQ(h->varBuf[k].bufOffset, -2000 - k);
  }
}

TEST(SdkHeader, TooShortAndZeros) {
  const std::vector<uint8_t> short_input(111, 0);
  const auto e = SdkHeader::parse(short_input);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().debug(), "TooShort { needed: 112, got: 111 }");
  EXPECT_EQ(e.error().message(), "buffer too short: need 112 bytes, got 111");

  EXPECT_EQ(SdkHeader::parse({}).error().debug(), "TooShort { needed: 112, got: 0 }");

  // Zero passes every sign check and the numBuf bound, so the result equals a value-initialised
  // SdkHeader.
  const auto zeros = SdkHeader::parse(std::vector<uint8_t>(112, 0));
  ASSERT_TRUE(zeros);
  EXPECT_EQ(*zeros, SdkHeader{});

  // Bytes after the header are ignored.
  auto longer = distinct_header();
  longer.resize(200, 0xEE);
  EXPECT_EQ(*SdkHeader::parse(longer), *SdkHeader::parse(distinct_header()));
}

// Each case overwrites fields of a valid header; with two bad fields, the one reported shows which
// check runs first. The cases fix the order as numVars, varHeaderOffset, numBuf's sign, bufLen,
// sessionInfoLen, sessionInfoOffset, and last the upper bound of 4 on numBuf.
TEST(SdkHeader, RejectsBadFieldsInCheckOrder) {
  struct Field {
    size_t at;
    int32_t value;
  };
  const struct {
    std::vector<Field> fields;
    const char* debug;  // empty: decodes
  } cases[] = {
      {{{24, -1}}, "InvalidField { field: \"numVars\", value: -1 }"},
      {{{24, -1}, {16, -5}}, "InvalidField { field: \"numVars\", value: -1 }"},
      {{{28, -7}, {32, -1}}, "InvalidField { field: \"varHeaderOffset\", value: -7 }"},
      {{{32, -1}, {36, -2}}, "InvalidField { field: \"numBuf\", value: -1 }"},
      {{{36, -2}, {16, -3}}, "InvalidField { field: \"bufLen\", value: -2 }"},
      {{{16, -3}, {20, -4}}, "InvalidField { field: \"sessionInfoLen\", value: -3 }"},
      {{{20, INT32_MIN}}, "InvalidField { field: \"sessionInfoOffset\", value: -2147483648 }"},
      {{{32, 5}}, "InvalidField { field: \"numBuf\", value: 5 }"},
      // A too-large numBuf is checked only after every sign check.
      {{{32, 5}, {20, -4}}, "InvalidField { field: \"sessionInfoOffset\", value: -4 }"},
      {{{32, 4}}, ""},
      {{{32, 0}}, ""},
      // Unchecked fields may hold anything.
      {{{0, -1}, {4, -1}, {8, -1}, {12, -1}}, ""},
  };
  for (const auto& c : cases) {
    auto b = distinct_header();
    for (const auto& f : c.fields) put_i32(b, f.at, f.value);
    const auto h = SdkHeader::parse(b);
    if (*c.debug == '\0') {
      EXPECT_TRUE(h) << h.error().debug();
    } else {
      // ASSERT stops the test when a decode that should fail succeeds, so error() is never called
      // on a success value.
      ASSERT_FALSE(h) << c.debug;
      EXPECT_EQ(h.error().debug(), c.debug);
    }
  }
  auto b = distinct_header();
  put_i32(b, 32, 5);
  EXPECT_EQ(SdkHeader::parse(b).error().message(), "invalid header field numBuf: 5");
}

// Junk goes into bytes 40 to 47 and into bytes 8 to 15 of every slot. Parsing must discard it and
// to_bytes must write zeros there, so the output equals the clean header and decodes back to the
// same value.
TEST(SdkHeader, EncodesBackWithZeroReservedBytes) {
  const auto clean = distinct_header();
  auto dirty = clean;
  for (size_t i = 40; i < 48; ++i) dirty[i] = 0xAB;
  for (size_t k = 0; k < 4; ++k) {
    for (size_t i = 56 + 16 * k; i < 64 + 16 * k; ++i) dirty[i] = 0xCD;
  }
  const auto h = SdkHeader::parse(dirty);
  ASSERT_TRUE(h);
  const auto bytes = h->to_bytes();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), clean);
  EXPECT_EQ(*SdkHeader::parse(bytes), *h);
}

TEST(SdkHeader, RecordedDiskFile) {
  const auto file = test::read_data("spielberg-short.ibt");
  const auto h = SdkHeader::parse(file);
  ASSERT_TRUE(h) << h.error().debug();
  EXPECT_EQ(h->ver, 2);
  EXPECT_EQ(h->status, 1);
  EXPECT_EQ(h->tickRate, 60);
  EXPECT_EQ(h->sessionInfoUpdate, 0);
  EXPECT_EQ(h->sessionInfoLen, 13876);
  EXPECT_EQ(h->sessionInfoOffset, 39888);
  EXPECT_EQ(h->numVars, 276);
  EXPECT_EQ(h->varHeaderOffset, 144);
  EXPECT_EQ(h->numBuf, 1);
  EXPECT_EQ(h->bufLen, 1072);
  EXPECT_EQ(h->varBuf[0], (VarBuf{54661, 53764}));
  EXPECT_EQ(h->varBuf[1], VarBuf{});
  const auto bytes = h->to_bytes();
  // Because to_bytes zeroes the reserved bytes, matching the start of the file also shows that the
  // recorded reserved bytes are zero.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin()));
}

TEST(SdkHeader, RecordedLiveMemory) {
  const auto image = test::read_data("monza-live-memory.bin");
  const auto h = SdkHeader::parse(image);
  ASSERT_TRUE(h) << h.error().debug();
  EXPECT_EQ(h->numBuf, 3);
  EXPECT_EQ(h->numVars, 323);
  EXPECT_EQ(h->bufLen, 8154);
  EXPECT_EQ(h->sessionInfoOffset, 112);
  EXPECT_EQ(h->sessionInfoLen, 524288);
  EXPECT_EQ(h->varHeaderOffset, 524400);
  EXPECT_EQ(h->varBuf[0], (VarBuf{2004, 1114224}));
  EXPECT_EQ(h->varBuf[1], (VarBuf{2005, 1138800}));
  EXPECT_EQ(h->varBuf[2], (VarBuf{2003, 1163376}));
  EXPECT_EQ(h->varBuf[3], VarBuf{});
}

}  // namespace
}  // namespace revaz::sdk
