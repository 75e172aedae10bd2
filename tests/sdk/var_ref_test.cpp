/*
 * Checks the four typed readers of VarRef: read_f32, read_f64, read_i32 and read_bool. Each takes
 * a sample span and an element index, and returns an empty optional when the type code, the index
 * or the byte range does not fit. A table drives all four readers over one hand-built 24-byte
 * sample, cut to various lengths. Further tests cover rounding when a double narrows to a float, a
 * 64-element bool array, and values read through a Layout built from the headers of recorded
 * telemetry. A VarRef is an offset, an element count and a type code. A read is bounded by both
 * the count and the end of the sample.
 */
#include "sdk/var_ref.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "sdk/layout.h"
#include "sdk/sdk_header.h"
#include "sdk/var_header.h"
#include "support/test_data.h"

namespace revaz::sdk {
namespace {

// Gives the raw byte a VarRef stores, so table rows can also hold a code that matches no VarType.
constexpr uint8_t code(VarType t) { return static_cast<uint8_t>(t); }

template <class T>
void put(std::vector<uint8_t>& b, size_t at, T v) {
  std::memcpy(&b[at], &v, sizeof v);  // the tests run on little-endian hosts
}

// What each reader gives for one element, as text so one table covers all four readers:
// "-" is no value.
struct Readings {
  const char* f32;
  const char* f64;
  const char* i32;
  const char* boolean;
};

std::string text(const std::optional<float>& v) { return v ? std::to_string(*v) : "-"; }
std::string text(const std::optional<double>& v) { return v ? std::to_string(*v) : "-"; }
std::string text(const std::optional<int32_t>& v) { return v ? std::to_string(*v) : "-"; }
std::string text(const std::optional<bool>& v) { return v ? (*v ? "true" : "false") : "-"; }

// The rows show which types each reader takes. read_f32 and read_f64 take Float and Double.
// read_i32 takes Int and BitField. read_bool takes only Bool. Char yields nothing from any reader.
TEST(VarRef, ReadersByTypeIndexAndBounds) {
  // 24-byte sample: a float 2.5 at 8, an int -7 at 12, a double -0.25 at 16, bools at 1..3.
  std::vector<uint8_t> s(24, 0);
  put(s, 8, 2.5f);
  put(s, 12, int32_t{-7});
  put(s, 16, -0.25);
  // Bytes 1 to 3 hold 0, 2 and 1. The "bool 2" row shows that any non-zero byte reads as true.
  s[1] = 0;
  s[2] = 2;
  s[3] = 1;
  // An element sits at offset + index × size. For "float array element 1" that is 4 + 1×4 = 8,
  // which holds 2.5. "float ending exactly at the sample end" needs bytes 8 to 11 of a 12-byte
  // sample, while a length of 11 cuts it off. "int at an odd offset" reads bytes 9 to 12: 00 20 40
  // from 2.5f, then F9 from -7. In little-endian order that is 0xF9402000, which is -113238016.
  const struct {
    const char* what;
    VarRef ref;
    // The sample is this prefix of the 24 bytes. Every row keeps it at 24 or less, as span::first
    // requires.
    size_t sample_len;
    uint64_t index;
    Readings want;
  } cases[] = {
      {"float", {8, 1, code(VarType::Float)}, 24, 0, {"2.500000", "2.500000", "-", "-"}},
      {"float ending exactly at the sample end", {8, 1, code(VarType::Float)}, 12, 0, {"2.500000", "2.500000", "-", "-"}},
      {"float one byte past the sample end", {8, 1, code(VarType::Float)}, 11, 0, {"-", "-", "-", "-"}},
      {"float index past count", {8, 1, code(VarType::Float)}, 24, 1, {"-", "-", "-", "-"}},
      {"float array element 1", {4, 2, code(VarType::Float)}, 24, 1, {"2.500000", "2.500000", "-", "-"}},
      {"double", {16, 1, code(VarType::Double)}, 24, 0, {"-0.250000", "-0.250000", "-", "-"}},
      {"double cut by the sample", {16, 1, code(VarType::Double)}, 23, 0, {"-", "-", "-", "-"}},
      {"int", {12, 1, code(VarType::Int)}, 24, 0, {"-", "-", "-7", "-"}},
      {"bitfield", {12, 1, code(VarType::BitField)}, 24, 0, {"-", "-", "-7", "-"}},
      {"int at an odd offset", {9, 1, code(VarType::Int)}, 24, 0, {"-", "-", "-113238016", "-"}},
      {"bool zero", {1, 3, code(VarType::Bool)}, 24, 0, {"-", "-", "-", "false"}},
      {"bool 2", {1, 3, code(VarType::Bool)}, 24, 1, {"-", "-", "-", "true"}},
      {"bool last byte of sample", {1, 3, code(VarType::Bool)}, 4, 2, {"-", "-", "-", "true"}},
      {"bool start at sample end", {1, 3, code(VarType::Bool)}, 3, 2, {"-", "-", "-", "-"}},
      {"char", {8, 4, code(VarType::Char)}, 24, 0, {"-", "-", "-", "-"}},
      {"count 0", {8, 0, code(VarType::Float)}, 24, 0, {"-", "-", "-", "-"}},
      {"absent", VarRef::absent(), 24, 0, {"-", "-", "-", "-"}},
      {"unknown type code", {8, 1, 6}, 24, 0, {"-", "-", "-", "-"}},
      {"empty sample", {0, 1, code(VarType::Bool)}, 0, 0, {"-", "-", "-", "-"}},
      // Hand-built refs with absurd fields must not wrap around into the sample.
      {"offset near 2^64", {UINT64_MAX - 1, 1, code(VarType::Float)}, 24, 0, {"-", "-", "-", "-"}},
      {"index x size wraps", {8, UINT64_MAX, code(VarType::Double)}, 24, UINT64_MAX / 8 + 1, {"-", "-", "-", "-"}},
      {"offset + index x size wraps", {UINT64_MAX - 7, 4, code(VarType::Int)}, 24, 2, {"-", "-", "-", "-"}},
  };
  // The wrap rows must fail on the arithmetic itself. In "index x size wraps", 2^61 × 8 wraps to 0
  // and would land on offset 8, yet the index is below the count UINT64_MAX. In "offset + index x
  // size wraps", (2^64 − 8) + 2×4 also wraps to 0.
  for (const auto& c : cases) {
    const auto sample = std::span(s).first(c.sample_len);
    EXPECT_EQ(text(c.ref.read_f32(sample, c.index)), c.want.f32) << c.what;
    EXPECT_EQ(text(c.ref.read_f64(sample, c.index)), c.want.f64) << c.what;
    EXPECT_EQ(text(c.ref.read_i32(sample, c.index)), c.want.i32) << c.what;
    EXPECT_EQ(text(c.ref.read_bool(sample, c.index)), c.want.boolean) << c.what;
  }
}

// When read_f32 narrows a Double, values beyond float range become ±infinity and NaN stays NaN.
// Rounding goes to nearest, and ties go to even.
TEST(VarRef, FloatConversions) {
  const VarRef dbl{0, 1, code(VarType::Double)};
  const VarRef flt{0, 1, code(VarType::Float)};
  std::vector<uint8_t> s(8, 0);

  put(s, 0, 1.0e39);
  EXPECT_EQ(dbl.read_f32(s), std::numeric_limits<float>::infinity());
  EXPECT_EQ(dbl.read_f64(s), 1.0e39);
  put(s, 0, -1.0e39);
  EXPECT_EQ(dbl.read_f32(s), -std::numeric_limits<float>::infinity());
  put(s, 0, std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(*dbl.read_f32(s)));
  // 1 + 2^-24 lies halfway between 1 and the next float: ties go to the even one, 1.
  put(s, 0, 1.0 + std::ldexp(1.0, -24));
  EXPECT_EQ(dbl.read_f32(s), 1.0f);
  // 1 + 3·2^-24 lies halfway between 1 + 2^-23 and 1 + 2^-22, so the tie goes to the even one, 1 +
  // 2^-22.
  put(s, 0, 1.0 + 3 * std::ldexp(1.0, -24));
  EXPECT_EQ(dbl.read_f32(s), 1.0f + std::ldexp(1.0f, -22));

  // Widening is exact: no detour through decimal text.
  put(s, 0, 0.1f);
  EXPECT_EQ(flt.read_f64(s), static_cast<double>(0.1f));
  EXPECT_EQ(flt.read_f32(s), 0.1f);

  // A bitfield with bit 31 set is a negative int.
  const std::vector<uint8_t> high_bit{0x00, 0x00, 0x00, 0x80};
  // A BitField's four bytes read as a signed int32, so 0x80000000 gives INT32_MIN.
  EXPECT_EQ((VarRef{0, 1, code(VarType::BitField)}.read_i32(high_bit)), INT32_MIN);
}

TEST(VarRef, BoolArrayIndexedToItsCount) {
  std::vector<uint8_t> s(64, 0);
  // The value 5 is non-zero, so the last element reads true.
  s[63] = 5;
  const VarRef r{0, 64, code(VarType::Bool)};
  std::vector<uint8_t> longer = s;
  longer.push_back(1);
  EXPECT_EQ(r.read_bool(s, 63), true);
  EXPECT_EQ(r.read_bool(s, 62), false);
  EXPECT_FALSE(r.read_bool(longer, 64));  // within the sample but past the channel
}

// Parses the header and the variable headers of a recorded disk file, builds a Layout from them,
// and reads the first buffer's sample. The expected values come from that file.
TEST(VarRef, RecordedDiskFileFirstSample) {
  const auto file = test::read_data("spielberg-short.ibt");
  const auto h = SdkHeader::parse(file);
  ASSERT_TRUE(h);
  // parse_var_headers gets the bytes from varHeaderOffset to the end, plus the count numVars.
  auto vars = parse_var_headers(std::span(file).subspan(static_cast<size_t>(h->varHeaderOffset)),
                                static_cast<uint64_t>(h->numVars));
  ASSERT_TRUE(vars);
  const auto layout = Layout::make(std::move(*vars), h->tickRate, static_cast<uint64_t>(h->bufLen));
  // The first sample starts at 53764, an offset that is not 8-aligned.
  const auto sample = std::span(file).subspan(static_cast<size_t>(h->varBuf[0].bufOffset), layout->sample_len());

  const VarRef session_time = layout->var_ref("SessionTime");
  EXPECT_TRUE(session_time.is(VarType::Double));
  const auto t = session_time.read_f64(sample);
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, 932.000000635264);
  // Narrowing 932.000000635264 to a float rounds it to exactly 932.
  EXPECT_EQ(session_time.read_f32(sample), 932.0f);

  const VarRef speed = layout->var_ref("Speed");
  EXPECT_TRUE(speed.is(VarType::Float));
  const auto v = speed.read_f32(sample);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 0.04754703864455223f);  // m/s: the car is barely rolling
  EXPECT_EQ(speed.read_f64(sample), static_cast<double>(*v));

  EXPECT_EQ(layout->var_ref("SessionTick").read_i32(sample), 56320);
  EXPECT_EQ(layout->var_ref("Lap").read_i32(sample), 9);
  EXPECT_EQ(layout->var_ref("IsOnTrack").read_bool(sample), true);
  EXPECT_TRUE(layout->var_ref("CarIdxLapDistPct").is_absent());  // disk files hold no per-car arrays
}

TEST(VarRef, RecordedLiveMemorySlots) {
  const auto image = test::read_data("monza-live-memory.bin");
  const auto h = SdkHeader::parse(image);
  ASSERT_TRUE(h);
  auto vars = parse_var_headers(std::span(image).subspan(static_cast<size_t>(h->varHeaderOffset)),
                                static_cast<uint64_t>(h->numVars));
  ASSERT_TRUE(vars);
  const auto layout = Layout::make(std::move(*vars), h->tickRate, static_cast<uint64_t>(h->bufLen));
  auto slot = [&](int k) {
    return std::span(image).subspan(static_cast<size_t>(h->varBuf[k].bufOffset), layout->sample_len());
  };

  // Each slot holds its own tick's sample, one tick (1/60 s) apart.
  const VarRef session_time = layout->var_ref("SessionTime");
  // Taken in time order the slots are 2, 0, 1, each about 0.0166667 s after the one before.
  EXPECT_EQ(session_time.read_f64(slot(2)), 53.11666590372534);
  EXPECT_EQ(session_time.read_f64(slot(0)), 53.13333257039201);
  EXPECT_EQ(session_time.read_f64(slot(1)), 53.14999923705867);
  EXPECT_EQ(layout->var_ref("SessionTick").read_i32(slot(1)), 3443);

  const VarRef pct = layout->var_ref("CarIdxLapDistPct");
  // The float array starts at offset 719, which is not a multiple of 4, so these reads are
  // unaligned.
  EXPECT_EQ(pct, (VarRef{719, 64, code(VarType::Float)}));
  // No car is on track: every car's lap fraction reads -1.
  for (uint64_t i = 0; i < 64; ++i) EXPECT_EQ(pct.read_f32(slot(1), i), -1.0f) << i;
  // Index 64 equals the count, so the read fails.
  EXPECT_FALSE(pct.read_f32(slot(1), 64));

  const VarRef car_class = layout->var_ref("CarIdxClass");
  EXPECT_EQ(car_class.read_i32(slot(1), 0), 0);
  EXPECT_EQ(car_class.read_i32(slot(1), 1), -1);
  EXPECT_EQ(car_class.read_i32(slot(1), 62), -1);
  EXPECT_EQ(car_class.read_i32(slot(1), 63), 0);
  // CarIdxClass is read by read_i32, so read_f32 on it returns nothing.
  EXPECT_FALSE(car_class.read_f32(slot(1), 0));
}

}  // namespace
}  // namespace revaz::sdk
