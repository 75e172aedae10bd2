/*
 * Checks encode_layout_record and parse_layout_record. A payload is a 112-byte SDK header followed
 * by 144-byte variable descriptors placed at varHeaderOffset. The writer and the reader share the
 * limits on sample length, variable count and each variable's extent, and they report the same
 * words. Faults in the header or a descriptor come back as Sdk errors.
 */
#include "recording/tlrc/tlrc_layout_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "sdk/sdk_header.h"

namespace revaz::recording {
namespace {

using sdk::VarHeader;
using sdk::VarType;

// Builds a descriptor from a name, type, offset and count, and leaves desc, unit and countAsTime
// at their defaults.
VarHeader var(std::string name, VarType type, uint64_t offset, uint64_t count = 1) {
  VarHeader v;
  v.name = std::move(name);
  v.type = type;
  v.offset = offset;
  v.count = count;
  return v;
}

// A layout payload as a foreign writer could produce it: any header values, any descriptors.
std::vector<uint8_t> raw_payload(int32_t buf_len, int32_t num_vars, const std::vector<VarHeader>& vars,
                                 int32_t var_header_offset = 112) {
  sdk::SdkHeader h;
  h.ver = 2;
  h.tickRate = 60;
  h.numVars = num_vars;
  h.varHeaderOffset = var_header_offset;
  h.numBuf = 1;
  h.bufLen = buf_len;
  const auto head = h.to_bytes();
  // Descriptors follow the header back to back, so the default offset 112 points at the first one.
  std::vector<uint8_t> out(head.begin(), head.end());
  for (const auto& v : vars) {
    const auto b = v.to_bytes();
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

TEST(TlrcLayoutRecord, EncodesTheFixedHeaderFieldsAndCutsTexts) {
  VarHeader speed = var("Speed", VarType::Float, 8);
  // The description is 70 chars and the name 40 chars, both longer than the record keeps: they
  // come back as 63 and 31 chars.
  speed.desc = std::string(70, 'd');
  speed.unit = "m/s";
  VarHeader name40 = var(std::string(40, 'n'), VarType::Double, 0);
  name40.countAsTime = true;
  // The arguments are the variables, a tick rate of 360 and a sample length of 20 bytes.
  const auto layout = sdk::Layout::make({speed, name40, var("Gear", VarType::Int, 12, 2)}, 360, 20);

  auto payload = encode_layout_record(*layout);
  ASSERT_TRUE(payload) << payload.error().message();
  // 112 header bytes plus 3 descriptors of 144 bytes each gives 544.
  ASSERT_EQ(payload->size(), 112u + 3 * 144);
  // The ten 32-bit header words: ver 2, then 1, tickRate 360, three zeros, numVars 3,
  // varHeaderOffset 112, numBuf 1, bufLen 20.
  const int32_t expected_fields[10] = {2, 1, 360, 0, 0, 0, 3, 112, 1, 20};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(platform::load_le<int32_t>(payload->data() + 4 * i), expected_fields[i]) << i;
  // After the ten words, the rest of the 112-byte header stays zero.
  for (size_t i = 40; i < 112; ++i) EXPECT_EQ((*payload)[i], 0) << i;

  auto back = parse_layout_record(*payload);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ((*back)->tick_rate(), 360);
  EXPECT_EQ((*back)->sample_len(), 20u);
  const auto& vars = (*back)->vars();
  ASSERT_EQ(vars.size(), 3u);
  EXPECT_EQ(vars[0].desc, std::string(63, 'd'));
  EXPECT_EQ(vars[0].unit, "m/s");
  EXPECT_EQ(vars[1].name, std::string(31, 'n'));
  EXPECT_TRUE(vars[1].countAsTime);
  EXPECT_EQ(vars[2].count, 2u);
  // var_ref looks the variable up by name and returns its descriptor with the offset unchanged.
  EXPECT_EQ((*back)->var_ref("Gear").offset, 12u);
}

TEST(TlrcLayoutRecord, NoVariablesIsAnEmptyLayout) {
  // bufLen 4 with no variables is accepted, and the sample length is kept.
  auto back = parse_layout_record(raw_payload(4, 0, {}));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE((*back)->vars().empty());
  EXPECT_EQ((*back)->sample_len(), 4u);
}

struct BoundsCase {
  const char* name;
  int32_t buf_len;
  std::vector<VarHeader> vars;
  const char* reason;  // nullptr: accepted
};

// The writer refuses exactly what the reader refuses, with the same words.
TEST(TlrcLayoutRecord, BoundsAreTheSameForWriterAndReader) {
  // 8192 variables is the largest count accepted; one more is refused.
  const std::vector<VarHeader> many(8193, var("v", VarType::Char, 0));
  const std::vector<VarHeader> most(8192, var("v", VarType::Char, 0));
  // A variable fits when offset + count × type size ≤ bufLen. For a double at 1048568, 1048568 + 8
  // = 1048576. For b at 9, 9 + 8 = 17 > 16. Five floats take 20 bytes, more than 16. With count 0
  // at offset 16, 16 + 0 = 16 fits. Count 0x7fffffff must also be refused.
  const BoundsCase cases[] = {
      {"smallest sample", 1, {var("c", VarType::Char, 0)}, nullptr},
      {"largest sample", 1048576, {var("d", VarType::Double, 1048568)}, nullptr},
      {"empty sample", 0, {}, "unrealistic bufLen 0"},
      {"sample above 1 MiB", 1048577, {}, "unrealistic bufLen 1048577"},
      {"8192 variables", 16, most, nullptr},
      {"8193 variables", 16, many, "unrealistic numVars 8193"},
      {"last variable ends at the sample's end", 16, {var("a", VarType::Int, 0), var("b", VarType::Double, 8)}, nullptr},
      {"one byte further", 16, {var("a", VarType::Int, 0), var("b", VarType::Double, 9)},
       "variable #1 lies outside the frame buffer"},
      {"array past the end", 16, {var("a", VarType::Float, 0, 5)}, "variable #0 lies outside the frame buffer"},
      {"empty array at the end", 16, {var("a", VarType::Float, 16, 0)}, nullptr},
      {"huge count", 16, {var("a", VarType::Double, 0, 0x7fffffff)}, "variable #0 lies outside the frame buffer"},
  };
  for (const auto& c : cases) {
    // The writer gets the layout built in memory, and the reader gets raw bytes carrying the same
    // values, so both judge the same input.
    const auto layout = sdk::Layout::make(c.vars, 60, static_cast<uint64_t>(c.buf_len));
    auto written = encode_layout_record(*layout);
    auto read = parse_layout_record(raw_payload(c.buf_len, static_cast<int32_t>(c.vars.size()), c.vars));
    if (c.reason == nullptr) {
      EXPECT_TRUE(written) << c.name << ": " << written.error().message();
      ASSERT_TRUE(read) << c.name << ": " << read.error().message();
      EXPECT_EQ((*read)->vars().size(), c.vars.size());
    } else {
      ASSERT_FALSE(written) << c.name;
      ASSERT_FALSE(read) << c.name;
      // The writer's message gets the same "invalid tlrc file: " prefix as the reader's.
      EXPECT_EQ(written.error().message(), std::string("invalid tlrc file: ") + c.reason) << c.name;
      EXPECT_EQ(read.error().message(), std::string("invalid tlrc file: ") + c.reason) << c.name;
    }
  }
}

TEST(TlrcLayoutRecord, HeaderAndDescriptorFailuresAreSdkErrors) {
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    const char* message;
  };
  auto bad_type = raw_payload(8, 1, {var("x", VarType::Int, 0)});
  // The descriptor's first word, at byte 112, is the type; 9 is not a known type.
  platform::store_le<int32_t>(bad_type.data() + 112, 9);
  auto negative_offset = raw_payload(8, 1, {var("x", VarType::Int, 0)});
  // The descriptor's second word is the variable's offset; -4 must be refused before any bounds
  // check.
  platform::store_le<int32_t>(negative_offset.data() + 116, -4);
  // The table checks count only the bytes after varHeaderOffset. Two descriptors need 288 bytes
  // but only 144 follow. With an offset of 4096 past the end, 0 bytes are available for one
  // 144-byte descriptor.
  const Case cases[] = {
      {"100 bytes", std::vector<uint8_t>(100, 0), "buffer too short: need 112 bytes, got 100"},
      {"negative numVars", raw_payload(8, -1, {}), "invalid header field numVars: -1"},
      {"table cut short", raw_payload(8, 2, {var("x", VarType::Int, 0)}), "buffer too short: need 288 bytes, got 144"},
      {"table offset beyond the payload", raw_payload(8, 1, {var("x", VarType::Int, 0)}, 4096),
       "buffer too short: need 144 bytes, got 0"},
      {"unknown type", bad_type, "unknown variable type 9"},
      {"negative variable offset", negative_offset, "invalid header field varHeader.offset: -4"},
  };
  for (const auto& c : cases) {
    auto r = parse_layout_record(c.payload);
    ASSERT_FALSE(r) << c.name;
    // These faults carry kind Sdk and no "invalid tlrc file" prefix, unlike the bounds faults
    // above.
    EXPECT_EQ(r.error().kind, RecordError::Kind::Sdk) << c.name;
    EXPECT_EQ(r.error().message(), c.message) << c.name;
  }
}

TEST(TlrcLayoutRecord, TableMayStartAnywhereInThePayload) {
  // A foreign header may leave a gap before the descriptors.
  auto payload = raw_payload(8, 1, {}, 120);
  // The gap up to varHeaderOffset 120 is filled with 0xAA; parsing must jump over it rather than
  // read descriptors right after the header.
  payload.resize(120, 0xAA);
  const auto d = var("Lap", VarType::Int, 4).to_bytes();
  payload.insert(payload.end(), d.begin(), d.end());
  auto r = parse_layout_record(payload);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ((*r)->vars().at(0).name, "Lap");
}

}  // namespace
}  // namespace revaz::recording
