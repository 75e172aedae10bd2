/*
 * Checks decoding and encoding of the 144-byte variable descriptor through VarHeader::parse,
 * VarHeader::to_bytes and parse_var_headers over a table of descriptors. raw_var builds
 * descriptors byte by byte, with type at 0, offset at 4, count at 8, flag at 12, name at 16 for 32
 * bytes, description at 48 for 64 and unit at 112 for 32, so tests can feed bytes to_bytes would
 * never produce. Tables compare decoded fields, error debug and message strings, and round trips,
 * and two recorded files check that every real descriptor decodes and encodes back to its own
 * bytes.
 */
#include "sdk/var_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "sdk/sdk_header.h"
#include "support/test_data.h"

namespace revaz::sdk {
namespace {

// What the decoder puts in place of each ill-formed or cut-off byte sequence, as the TextFields
// cases show.
const std::string kFffd = "\xEF\xBF\xBD";

void put_i32(uint8_t* p, int32_t v) {
  // Cast first so the shifts act on unsigned bits; -1 is written as four bytes of 0xFF, least
  // significant first.
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// One raw descriptor; text fields are copied as given, even over their whole width.
std::vector<uint8_t> raw_var(int32_t type, int32_t offset, int32_t count, const std::string& name = "Speed",
                             const std::string& desc = "GPS vehicle speed", const std::string& unit = "m/s") {
  // Zero-filled, so the flag byte, reserved bytes 13 to 15 and every text byte past the given
  // string stay 0.
  std::vector<uint8_t> b(VarHeader::kSize, 0);
  put_i32(&b[0], type);
  put_i32(&b[4], offset);
  put_i32(&b[8], count);
  // Each text is capped at its field's width; a string of full width leaves no zero byte in its
  // field.
  std::memcpy(&b[16], name.data(), std::min<size_t>(name.size(), 32));
  std::memcpy(&b[48], desc.data(), std::min<size_t>(desc.size(), 64));
  std::memcpy(&b[112], unit.data(), std::min<size_t>(unit.size(), 32));
  return b;
}

TEST(VarHeader, DecodesFields) {
  auto b = raw_var(4, 302, 3);
  // A flag byte of 7 still decodes as true.
  b[12] = 7;
  const auto v = VarHeader::parse(b);
  ASSERT_TRUE(v) << v.error().debug();
  EXPECT_EQ(v->type, VarType::Float);
  EXPECT_EQ(v->offset, 302u);
  EXPECT_EQ(v->count, 3u);
  EXPECT_TRUE(v->countAsTime);
  EXPECT_EQ(v->name, "Speed");
  EXPECT_EQ(v->desc, "GPS vehicle speed");
  EXPECT_EQ(v->unit, "m/s");
  // Any non-zero flag byte comes back as 1.
  const auto bytes = v->to_bytes();
  EXPECT_EQ(bytes[12], 1);
  // After the flag is normalised to 1, the encoding equals the raw input byte for byte.
  b[12] = 1;
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), b);
}

TEST(VarHeader, AcceptsEveryTypeAndTheLargestFields) {
  // Types 0 to 5 are the accepted range; offset and count take INT32_MAX without complaint.
  for (int32_t t = 0; t <= 5; ++t) {
    const auto v = VarHeader::parse(raw_var(t, INT32_MAX, INT32_MAX));
    ASSERT_TRUE(v) << t;
    EXPECT_EQ(static_cast<int32_t>(v->type), t);
    EXPECT_EQ(v->offset, uint64_t{INT32_MAX});
    EXPECT_EQ(v->count, uint64_t{INT32_MAX});
  }
  // Count 0 and empty texts are the layout's business, not a decoding error.
  const auto empty = VarHeader::parse(raw_var(2, 0, 0, "", "", ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "");
  EXPECT_EQ(empty->count, 0u);
}

TEST(VarHeader, RejectsInCheckOrder) {
  // Offset is checked before count and count before type: type 9 with offset -1 reports the
  // offset, and type 9 with count -3 reports the count. Errors have a debug form and a message
  // form.
  const struct {
    int32_t type, offset, count;
    const char* debug;
    const char* message;
  } cases[] = {
      {4, -1, 1, "InvalidField { field: \"varHeader.offset\", value: -1 }", "invalid header field varHeader.offset: -1"},
      {9, -1, 1, "InvalidField { field: \"varHeader.offset\", value: -1 }", "invalid header field varHeader.offset: -1"},
      {9, 0, -3, "InvalidField { field: \"varHeader.count\", value: -3 }", "invalid header field varHeader.count: -3"},
      {6, 0, 1, "UnknownVarType(6)", "unknown variable type 6"},
      {-1, 0, 1, "UnknownVarType(-1)", "unknown variable type -1"},
      {INT32_MIN, 0, 1, "UnknownVarType(-2147483648)", "unknown variable type -2147483648"},
  };
  for (const auto& c : cases) {
    const auto v = VarHeader::parse(raw_var(c.type, c.offset, c.count));
    ASSERT_FALSE(v) << c.debug;
    EXPECT_EQ(v.error().debug(), c.debug);
    EXPECT_EQ(v.error().message(), c.message);
  }
  const auto short_input = raw_var(4, 0, 1);
  // One byte short of a descriptor fails with the full 144 needed.
  EXPECT_EQ(VarHeader::parse(std::span(short_input).first(143)).error().debug(), "TooShort { needed: 144, got: 143 }");
}

TEST(VarHeader, TextFields) {
  const std::string letters30(30, 'x');
  const std::string full32(32, 'N');
  const std::string full64(64, 'D');
  const struct {
    const char* what;
    std::string name_field;  // raw bytes of the name field
    std::string name;        // decoded
  } cases[] = {
      {"cut at the first zero", std::string("A\0B", 3), "A"},
      {"ill-formed byte", "A\xFF" "B", "A" + kFffd + "B"},
      {"truncated character at the end", letters30 + "\xC3", letters30 + kFffd},
      {"field without a zero byte", full32, full32},
      {"full field ending in a whole character", letters30 + "\xC3\xA9", letters30 + "\xC3\xA9"},
      {"overlong", std::string("\xC0\x80", 2), kFffd + kFffd},
  };
  for (const auto& c : cases) {
    const auto v = VarHeader::parse(raw_var(4, 0, 1, c.name_field));
    ASSERT_TRUE(v) << c.what;
    EXPECT_EQ(v->name, c.name) << c.what;
  }
  // Full-width desc and unit are taken whole, and the search for a zero stops at the field's
  // end: the neighbouring field is never read into this one.
  const auto v = VarHeader::parse(raw_var(4, 0, 1, full32, full64, full32));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->name, full32);
  EXPECT_EQ(v->desc, full64);
  EXPECT_EQ(v->unit, full32);
}

TEST(VarHeader, EncodingKeepsAZeroInEveryField) {
  VarHeader v;
  v.type = VarType::Double;
  v.offset = 8;
  v.count = 2;
  // The encoder keeps a zero in the last byte of each field, so a 32-byte name keeps only 31
  // bytes, which ends on the first byte of the two-byte character.
  v.name = std::string(30, 'x') + "\xC3\xA9";  // 32 bytes: the cut falls inside the é
  v.desc = std::string(70, 'D');
  v.unit = std::string(32, 'U');
  const auto bytes = v.to_bytes();
  EXPECT_EQ(bytes[16 + 30], 0xC3);
  EXPECT_EQ(bytes[16 + 31], 0);
  EXPECT_EQ(bytes[48 + 62], 'D');
  EXPECT_EQ(bytes[48 + 63], 0);
  EXPECT_EQ(bytes[112 + 30], 'U');
  EXPECT_EQ(bytes[112 + 31], 0);

  const auto back = VarHeader::parse(bytes);
  ASSERT_TRUE(back);
  // The leftover C3 decodes as one replacement; the 70-byte description keeps 63 bytes and the
  // 32-byte unit 31.
  EXPECT_EQ(back->name, std::string(30, 'x') + kFffd);
  EXPECT_EQ(back->desc, std::string(63, 'D'));
  EXPECT_EQ(back->unit, std::string(31, 'U'));
  EXPECT_EQ(back->type, VarType::Double);
  EXPECT_EQ(back->offset, 8u);
  EXPECT_EQ(back->count, 2u);
  EXPECT_FALSE(back->countAsTime);

  // A decoded full-width name loses its last byte on the way back.
  const auto full = VarHeader::parse(raw_var(4, 0, 1, std::string(32, 'N')));
  ASSERT_TRUE(full);
  EXPECT_EQ(VarHeader::parse(full->to_bytes())->name, std::string(31, 'N'));
}

TEST(ParseVarHeaders, TableSizesAndFailures) {
  // Two 144-byte descriptors, named A and B, in one 288-byte table.
  std::vector<uint8_t> table = raw_var(4, 0, 1, "A");
  const auto second = raw_var(2, 4, 1, "B");
  table.insert(table.end(), second.begin(), second.end());

  const auto both = parse_var_headers(table, 2);
  ASSERT_TRUE(both);
  ASSERT_EQ(both->size(), 2u);
  EXPECT_EQ((*both)[0].name, "A");
  EXPECT_EQ((*both)[1].name, "B");
  EXPECT_EQ((*both)[1].offset, 4u);

  const auto first_only = parse_var_headers(table, 1);
  ASSERT_TRUE(first_only);
  ASSERT_EQ(first_only->size(), 1u);

  // Two descriptors need 288 bytes; 287 fails before any descriptor is decoded.
  EXPECT_EQ(parse_var_headers(std::span(table).first(287), 2).error().debug(), "TooShort { needed: 288, got: 287 }");
  EXPECT_TRUE(parse_var_headers({}, 0)->empty());

  auto bad = table;
  // The second descriptor's count field, at 144 + 8.
  put_i32(&bad[144 + 8], -4);
  EXPECT_EQ(parse_var_headers(bad, 2).error().debug(), "InvalidField { field: \"varHeader.count\", value: -4 }");
  // The first bad descriptor decides, later ones are not looked at.
  put_i32(&bad[0], 77);
  EXPECT_EQ(parse_var_headers(bad, 2).error().debug(), "UnknownVarType(77)");
}

TEST(ParseVarHeaders, HugeCountsAreTooShortNotWrapped) {
  const std::vector<uint8_t> table(288, 0);
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  const struct {
    uint64_t n;
    uint64_t needed;
  } cases[] = {
      {max / 144 + 1, max},                      // n x 144 overflows: would wrap to 112
      {max, max},
      {uint64_t{1} << 60, max},                  // wraps to 0 if unchecked
      {max / 144, (max / 144) * 144},            // the largest count that does not overflow
  };
  for (const auto& c : cases) {
    const auto r = parse_var_headers(table, c.n);
    ASSERT_FALSE(r) << c.n;
    EXPECT_EQ(r.error().kind, SdkError::Kind::TooShort);
    EXPECT_EQ(r.error().needed, c.needed) << c.n;
    EXPECT_EQ(r.error().got, 288u);
  }
}

// Every descriptor of a real file decodes, and encodes back to its own bytes apart from the
// reserved bytes (the file has no text that fills its whole field, which would lose a byte).
void check_recorded_table(const char* file_name, size_t expected_count) {
  const auto file = test::read_data(file_name);
  const auto h = SdkHeader::parse(file);
  ASSERT_TRUE(h);
  ASSERT_EQ(static_cast<size_t>(h->numVars), expected_count);
  const auto table = std::span(file).subspan(static_cast<size_t>(h->varHeaderOffset));
  const auto vars = parse_var_headers(table, static_cast<uint64_t>(h->numVars));
  ASSERT_TRUE(vars) << vars.error().debug();
  ASSERT_EQ(vars->size(), expected_count);
  for (size_t i = 0; i < vars->size(); ++i) {
    const VarHeader& v = (*vars)[i];
    ASSERT_LT(v.name.size(), 32u) << i;
    ASSERT_LT(v.desc.size(), 64u) << i;
    ASSERT_LT(v.unit.size(), 32u) << i;
    std::vector<uint8_t> original(table.begin() + 144 * i, table.begin() + 144 * (i + 1));
    // to_bytes writes zeros into the reserved bytes 13 to 15, so they are cleared in the raw copy
    // before comparing.
    original[13] = original[14] = original[15] = 0;
    const auto encoded = v.to_bytes();
    EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), original) << i << " " << v.name;
    // The last element of the variable (offset plus count times its type's size) must end within
    // the sample length.
    EXPECT_LE(v.offset + v.count * var_type_size(v.type), static_cast<uint64_t>(h->bufLen)) << v.name;
  }
}

TEST(ParseVarHeaders, RecordedDiskFile) {
  check_recorded_table("spielberg-short.ibt", 276);
  const auto file = test::read_data("spielberg-short.ibt");
  // Decodes the table again from byte 144 to check single descriptors by index.
  const auto vars = parse_var_headers(std::span(file).subspan(144), 276);
  ASSERT_TRUE(vars);
  const VarHeader& first = vars->front();
  EXPECT_EQ(first.name, "SessionTime");
  EXPECT_EQ(first.desc, "Seconds since session start");
  EXPECT_EQ(first.unit, "s");
  EXPECT_EQ(first.type, VarType::Double);
  EXPECT_EQ(first.offset, 0u);
  EXPECT_EQ(first.count, 1u);
  const VarHeader& speed = (*vars)[83];
  EXPECT_EQ(speed.name, "Speed");
  EXPECT_EQ(speed.type, VarType::Float);
  EXPECT_EQ(speed.offset, 302u);
  EXPECT_EQ(speed.unit, "m/s");
  EXPECT_EQ(vars->back().name, "CFSRrideHeight");
  EXPECT_EQ(vars->back().offset, 1068u);
  size_t count_as_time = 0;
  // Exactly one descriptor in the file has countAsTime set.
  for (const auto& v : *vars) count_as_time += v.countAsTime;
  EXPECT_EQ(count_as_time, 1u);
}

TEST(ParseVarHeaders, RecordedLiveMemory) { check_recorded_table("monza-live-memory.bin", 323); }

}  // namespace
}  // namespace revaz::sdk
