// The bests file format: the exact text the writer produces, the layout of its numbers, exact
// round trips of every float and double, and the strict reader (what it accepts besides the
// writer's own form, and everything it must refuse).
#include "analysis/bests/bests_json.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "analysis/bests/bests_record.h"

namespace revaz::analysis {
namespace {

std::optional<Bests> read(std::string_view text) {
  // Views the text's bytes in place as the span the reader takes; nothing is copied.
  return read_bests_json(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Separate float and double overloads reach the matching append_json_number, since a float is
// written with the shortest digits for float precision: 0.1f gives "0.1", and as a double it would
// give "0.10000000149011612".
std::string number_text(float v) {
  std::string out;
  append_json_number(out, v);
  return out;
}

std::string number_text(double v) {
  std::string out;
  append_json_number(out, v);
  return out;
}

// Every field compared, numbers by their bits (so -0 against 0 and a changed last bit both show).
void expect_same_bits(const Bests& got, const Bests& want) {
  // Fields are compared one by one so a failure names the field; the number lists go through the
  // lambdas below.
  EXPECT_EQ(got.version, want.version);
  EXPECT_EQ(got.key, want.key);
  EXPECT_EQ(std::bit_cast<uint32_t>(got.trackM), std::bit_cast<uint32_t>(want.trackM));
  auto same_floats = [](const std::vector<float>& a, const std::vector<float>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
      // An ASSERT inside the lambda returns only from the lambda, so the remaining lists are still
      // compared after one fails.
      ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i])) << what << "[" << i << "]: " << b[i];
    }
  };
  auto same_doubles = [](const std::vector<double>& a, const std::vector<double>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i])) << what << "[" << i << "]: " << b[i];
    }
  };
  same_floats(got.sectorStarts, want.sectorStarts, "sectorStarts");
  same_doubles(got.bestLap.sectors, want.bestLap.sectors, "bestLap.sectors");
  same_floats(got.bestLap.timeS, want.bestLap.timeS, "bestLap.timeS");
  same_doubles(got.bestSectors, want.bestSectors, "bestSectors");
}

TEST(BestsJsonWriter, GoldenText) {
  Bests b;
  // The car path holds a double quote, a backslash and a two-byte UTF-8 character. In the expected
  // text the quote and backslash are escaped, the UTF-8 character is written raw and the slash is
  // left as it is.
  b.key = {"cars/\"dallara\" f3\\2023 caf\xC3\xA9", "spa", ""};
  b.trackM = 5000.0f;
  b.sectorStarts = {0.0f, 0.5f};
  // 45.123456789 has more digits than a float holds: written as a float it would change.
  b.bestLap = {{45.123456789, 44.5}, {0.1f, 1.5f, 89.75f}};
  b.bestSectors = {45.0, 0.1};
  // Keys come in a fixed order with no white space, and whole numbers such as 5000 and 45 get
  // ".0".
  const std::string expected =
      R"({"version":1,"key":{"carPath":"cars/\"dallara\" f3\\2023 café","trackName":"spa","config":""},)"
      R"("trackM":5000.0,"sectorStarts":[0.0,0.5],"bestLap":{"sectors":[45.123456789,44.5],)"
      R"("timeS":[0.1,1.5,89.75]},"bestSectors":[45.0,0.1]})";
  const std::string text = write_bests_json(b);
  EXPECT_EQ(text, expected);
  // The golden text also reads back to the same bits.
  const std::optional<Bests> back = read(text);
  ASSERT_TRUE(back);
  expect_same_bits(*back, b);
}

TEST(BestsJsonWriter, EmptyListsAndOtherVersions) {
  Bests b;
  // The writer writes any version as it stands; range and validity are left to the reader and
  // is_valid.
  b.version = 255;
  b.key = {"c", "t", "x"};
  b.trackM = 100.5f;
  // Default-constructed lists are written as empty arrays.
  EXPECT_EQ(write_bests_json(b),
            R"({"version":255,"key":{"carPath":"c","trackName":"t","config":"x"},"trackM":100.5,)"
            R"("sectorStarts":[],"bestLap":{"sectors":[],"timeS":[]},"bestSectors":[]})");
}

TEST(BestsJsonNumbers, SinglePrecision) {
  struct Case {
    float value;
    const char* text;
  };
  // Plain decimals are used from 1e-5 up to just below 1e16, exponent form outside that range,
  // always with the fewest digits that read back to the same float. 1e16f gives "1e16" while the
  // float just below gives "9999999000000000.0", and 1e-5f gives "0.00001" while the one below
  // gives "9.999999e-6". Exponent form has no ".0" and no '+', -0 keeps its sign, and infinities
  // and NaN become null.
  const Case cases[] = {
      {0.1f, "0.1"},
      {5000.0f, "5000.0"},
      {1.0f, "1.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {-1.5f, "-1.5"},
      {100000.01f, "100000.01"},
      {123.456f, "123.456"},
      {16777216.0f, "16777216.0"},
      {1e16f, "1e16"},
      {-1e16f, "-1e16"},
      {std::nextafter(1e16f, 0.0f), "9999999000000000.0"},
      {1.5e16f, "1.5e16"},
      {1e15f, "1000000000000000.0"},
      {1e-5f, "0.00001"},
      {-1e-5f, "-0.00001"},
      {1.2345678e-5f, "0.000012345678"},
      {9.999999e-6f, "9.999999e-6"},
      {std::nextafter(1e-5f, 0.0f), "9.999999e-6"},
      {1.5e-7f, "1.5e-7"},
      {1e-10f, "1e-10"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {std::numeric_limits<float>::lowest(), "-3.4028235e38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(number_text(c.value), c.text);
  }
}

TEST(BestsJsonNumbers, DoublePrecision) {
  struct Case {
    double value;
    const char* text;
  };
  // The same switch points hold for doubles, with up to 17 significant digits: 0.1 + 0.2 needs all
  // of them ("0.30000000000000004"), and 1.2345678901234567e16 shortens to the nearest 17-digit
  // form that reads back the same, ending in 8.
  const Case cases[] = {
      {0.3, "0.3"},
      {0.1 + 0.2, "0.30000000000000004"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {123456789.0, "123456789.0"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1e16, "1e16"},
      {std::nextafter(1e16, 0.0), "9999999999999998.0"},
      {1.2345678901234567e16, "1.2345678901234568e16"},
      {1e15, "1000000000000000.0"},
      {9007199254740992.0, "9007199254740992.0"},
      {1e-5, "0.00001"},
      {std::nextafter(1e-5, 0.0), "9.999999999999999e-6"},
      {9.999999e-6, "9.999999e-6"},
      {1.5e-7, "1.5e-7"},
      {-2.5e-300, "-2.5e-300"},
      {1e100, "1e100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(number_text(c.value), c.text);
  }
}

// Values that stress the shortest-digits writer and the correctly rounded reader: random bit
// patterns, subnormals, the neighbours of the two notation switches, whole numbers and powers of
// two, each with both signs.
template <class Float, class Bits>
std::vector<Float> sample_values(std::mt19937_64& random, size_t random_count) {
  std::vector<Float> values;
  auto add = [&values](Float v) {
    // Non-finite values are skipped: they are written as null and could not round trip.
    if (!std::isfinite(v)) return;
    values.push_back(v);
    values.push_back(-v);
  };
  // The stored fraction bits: 23 for float, 52 for double.
  constexpr int kMantissaBits = std::numeric_limits<Float>::digits - 1;
  // The cast keeps the low bits of the 64-bit draw, so for float only the low 32 bits make the
  // pattern.
  for (size_t i = 0; i < random_count; ++i) add(std::bit_cast<Float>(static_cast<Bits>(random())));
  for (size_t i = 0; i < random_count / 8; ++i) {
    // Masking to the fraction bits leaves the exponent field zero, giving subnormals (or zero).
    add(std::bit_cast<Float>(static_cast<Bits>(random() & ((Bits{1} << kMantissaBits) - 1))));
  }
  // 64 neighbours each way around the two notation switches (1e-5 and 1e16), 1 and 0.1.
  for (Float edge : {Float(1e-5), Float(1e16), Float(1), Float(0.1)}) {
    Float up = edge;
    Float down = edge;
    for (int i = 0; i < 64; ++i) {
      add(up);
      add(down);
      up = std::nextafter(up, std::numeric_limits<Float>::infinity());
      down = std::nextafter(down, Float(0));
    }
  }
  // Every power of two from the smallest subnormal up: for float, -125 - 23 - 1 = -149, which is
  // denorm_min, up to 2^127 (max_exponent is 128 and the loop stops below it).
  for (int e = std::numeric_limits<Float>::min_exponent - kMantissaBits - 1; e < std::numeric_limits<Float>::max_exponent;
       ++e) {
    add(std::ldexp(Float(1), e));
  }
  for (size_t i = 0; i < random_count / 8; ++i) {
    // Keeping the top digits bits (24 for float, 53 for double) of the draw gives a whole number
    // the type holds exactly.
    add(static_cast<Float>(random() >> (64 - std::numeric_limits<Float>::digits)));  // whole, exact
    // Values from 0 to 99.999 in steps of 0.001.
    add(static_cast<Float>(random() % 100000) / Float(1000));                          // like times
  }
  add(Float(0));
  add(std::numeric_limits<Float>::max());
  add(std::numeric_limits<Float>::min());
  add(std::numeric_limits<Float>::denorm_min());
  return values;
}

// Each number on its own reads back exactly with the standard library's reader (so a fault
// found below is the reader's, not the writer's), and a whole record of them reads back
// bit for bit.
TEST(BestsJsonRoundTrip, EveryBitOfEveryNumber) {
  // A fixed seed makes every run draw the same samples, so a failure can be reproduced.
  std::mt19937_64 random(20240611);
  const std::vector<float> floats = sample_values<float, uint32_t>(random, 30000);
  const std::vector<double> doubles = sample_values<double, uint64_t>(random, 30000);

  for (float v : floats) {
    const std::string text = number_text(v);
    float back = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    // from_chars must use the whole text and report no error before the bits are compared.
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v)) << text;
  }
  for (double v : doubles) {
    const std::string text = number_text(v);
    double back = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << text;
  }

  Bests b;
  b.key = {"c", "t", ""};
  b.trackM = 4000.5f;
  const size_t half_f = floats.size() / 2;
  // The floats are split between sectorStarts and timeS and the doubles between the lap sectors
  // and bestSectors, so every sampled number passes through the record reader.
  b.sectorStarts.assign(floats.begin(), floats.begin() + static_cast<std::ptrdiff_t>(half_f));
  b.bestLap.timeS.assign(floats.begin() + static_cast<std::ptrdiff_t>(half_f), floats.end());
  const size_t half_d = doubles.size() / 2;
  b.bestLap.sectors.assign(doubles.begin(), doubles.begin() + static_cast<std::ptrdiff_t>(half_d));
  b.bestSectors.assign(doubles.begin() + static_cast<std::ptrdiff_t>(half_d), doubles.end());
  const std::string text = write_bests_json(b);
  const std::optional<Bests> back = read(text);
  ASSERT_TRUE(back);
  expect_same_bits(*back, b);
  // Writing the read record again gives the same text, so reading loses nothing the writer shows.
  EXPECT_EQ(write_bests_json(*back), text);

  // trackM is read on its own path: a sample of the floats through it.
  for (size_t i = 0; i < floats.size(); i += 97) {
    Bests one;
    one.trackM = floats[i];
    const std::optional<Bests> again = read(write_bests_json(one));
    ASSERT_TRUE(again) << floats[i];
    ASSERT_EQ(std::bit_cast<uint32_t>(again->trackM), std::bit_cast<uint32_t>(floats[i])) << floats[i];
  }
}

// A small record that is not valid (the reader does not validate), in the writer's form.
constexpr std::string_view kBase =
    R"({"version":1,"key":{"carPath":"c","trackName":"t","config":""},"trackM":5000.0,)"
    R"("sectorStarts":[0.0,0.5],"bestLap":{"sectors":[1.5,2.5],"timeS":[0.5,4.0]},"bestSectors":[1.25,2.0]})";

// The record kBase encodes, for comparing what the accepted forms read to.
Bests base_record() {
  Bests b;
  b.key = {"c", "t", ""};
  b.trackM = 5000.0f;
  b.sectorStarts = {0.0f, 0.5f};
  b.bestLap = {{1.5, 2.5}, {0.5f, 4.0f}};
  b.bestSectors = {1.25, 2.0};
  return b;
}

// kBase with its one occurrence of `from` replaced.
std::string edited(std::string_view from, std::string_view to) {
  std::string text(kBase);
  const size_t at = text.find(from);
  // `from` must occur exactly once, so an edit cannot silently land somewhere else or be skipped.
  // When it is missing, the text comes back unchanged and the failure shows.
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(BestsJsonReader, AcceptedForms) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Array forms are positional: key as carPath, trackName, config; bestLap as sectors, timeS; the
  // record as version, key, trackM, sectorStarts, bestLap, bestSectors. Objects may appear inside
  // the record array.
  const Case cases[] = {
      {"the writer's form", std::string(kBase)},
      {"trailing white space", std::string(kBase) + " \t\r\n\n  "},
      {"leading white space", " \r\n\t" + std::string(kBase)},
      {"white space between tokens",
       R"({ "version" : 1 ,
            "key" : { "carPath" : "c" , "trackName" : "t" , "config" : "" } ,
            "trackM" : 5000.0 ,
            "sectorStarts" : [ 0.0 , 0.5 ] ,
            "bestLap" : { "sectors" : [ 1.5 , 2.5 ] , "timeS" : [ 0.5 , 4.0 ] } ,
            "bestSectors" : [ 1.25 , 2.0 ] }
          )"},
      {"keys in another order",
       R"({"bestSectors":[1.25,2.0],"bestLap":{"timeS":[0.5,4.0],"sectors":[1.5,2.5]},"trackM":5000.0,)"
       R"("key":{"config":"","trackName":"t","carPath":"c"},"sectorStarts":[0.0,0.5],"version":1})"},
      {"key as an array", edited(R"({"carPath":"c","trackName":"t","config":""})", R"(["c","t",""])")},
      {"bestLap as an array", edited(R"({"sectors":[1.5,2.5],"timeS":[0.5,4.0]})", R"([[1.5,2.5],[0.5,4.0]])")},
      {"the record as an array", R"([1,["c","t",""],5000.0,[0.0,0.5],[[1.5,2.5],[0.5,4.0]],[1.25,2.0]])"},
      {"the record as an array with objects inside",
       R"([1,{"carPath":"c","trackName":"t","config":""},5000.0,[0.0,0.5],{"sectors":[1.5,2.5],"timeS":[0.5,4.0]},[1.25,2.0]])"},
      {"integers for single-precision fields", edited(R"("trackM":5000.0,"sectorStarts":[0.0,0.5])",
                                                      R"("trackM":5000,"sectorStarts":[0,0.5])")},
      {"an integer in timeS", edited("[0.5,4.0]", "[0.5,4]")},
      {"integers for double-precision fields", edited("[1.25,2.0]", "[1.25,2]")},
      {"exponents and capitals", edited(R"("trackM":5000.0)", R"("trackM":5E+3)")},
      {"more digits than needed", edited(R"("trackM":5000.0)", R"("trackM":5000.000000000000000000000001)")},
      {"escaped characters in a string", edited(R"("carPath":"c")", R"("carPath":"\u0063")")},
  };
  // Every accepted form must read to exactly the same bits as kBase itself.
  const Bests expected = base_record();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Bests> got = read(c.text);
    ASSERT_TRUE(got) << c.text;
    expect_same_bits(*got, expected);
  }
}

// Single-precision fields are rounded from the decimal text (or the integer) straight to a float:
// going through a double first rounds twice and is off by one unit in these cases.
TEST(BestsJsonReader, SinglePrecisionRoundedOnce) {
  struct Case {
    const char* text;
    uint32_t bits;
  };
  const Case cases[] = {
      // Just above half-way between 1 and the next float; as a double it is exactly half-way.
      {"1.0000000596046448", std::bit_cast<uint32_t>(std::nextafter(1.0f, 2.0f))},
      {"1.00000005960464477539062", 0x3F800000u},  // just below half-way
      // 2^53 + 2^29 + 1: just above half-way between 2^53 and the next float; as a double, 2^53 + 2^29.
      {"9007199791611905", std::bit_cast<uint32_t>(9007200328482816.0f)},
      {"-9007199791611905", std::bit_cast<uint32_t>(-9007200328482816.0f)},
      {"0.1", std::bit_cast<uint32_t>(0.1f)},
      {"-0", 0x80000000u},
      {"1e-46", 0x00000000u},  // below half the smallest subnormal
      {"1e-45", 0x00000001u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each text replaces the second timeS value, which is a single-precision field.
    const std::optional<Bests> got = read(edited("[0.5,4.0]", std::string("[0.5,") + c.text + "]"));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->bestLap.timeS.size(), 2u);
    EXPECT_EQ(std::bit_cast<uint32_t>(got->bestLap.timeS[1]), c.bits) << got->bestLap.timeS[1];
  }
}

TEST(BestsJsonReader, RefusedTexts) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string base(kBase);
  // Prepending a field to this body repeats that key while keeping the rest whole.
  const std::string body = base.substr(1);  // without the opening brace
  const Case cases[] = {
      // Repeated keys.
      {"repeated version", R"({"version":1,)" + body},
      {"repeated trackM", edited(R"("trackM":5000.0,)", R"("trackM":5000.0,"trackM":5000.0,)")},
      {"repeated key in key", edited(R"("carPath":"c",)", R"("carPath":"c","carPath":"c",)")},
      {"repeated key in bestLap", edited(R"("timeS":[0.5,4.0])", R"("timeS":[0.5,4.0],"timeS":[0.5,4.0])")},
      // Six keys, one twice and one missing: the count alone would pass it.
      {"repeated version instead of bestSectors",
       edited(R"(,"bestSectors":[1.25,2.0])", R"(,"version":1)")},
      {"repeated carPath instead of config", edited(R"("config":"")", R"("carPath":"")")},

      // Unknown keys.
      {"extra key at the top", edited(R"("version":1,)", R"("version":1,"extra":0,)")},
      {"extra key in key", edited(R"("config":"")", R"("config":"","car":"c")")},
      {"extra key in bestLap", edited(R"("timeS":[0.5,4.0])", R"("timeS":[0.5,4.0],"speed":[])")},
      {"key names differ in case", edited(R"("config":"")", R"("Config":"")")},
      {"unknown key in place of trackM", edited(R"("trackM":5000.0)", R"("trackm":5000.0)")},

      // Missing keys.
      {"no version", edited(R"("version":1,)", "")},
      {"no bestSectors", edited(R"(,"bestSectors":[1.25,2.0])", "")},
      {"no config", edited(R"(,"config":"")", "")},
      {"no timeS", edited(R"(,"timeS":[0.5,4.0])", "")},
      {"empty object", "{}"},

      // Wrong JSON types.
      {"string for trackM", edited(R"("trackM":5000.0)", R"("trackM":"5000.0")")},
      {"null for trackM", edited(R"("trackM":5000.0)", R"("trackM":null)")},
      {"true for trackM", edited(R"("trackM":5000.0)", R"("trackM":true)")},
      {"array for trackM", edited(R"("trackM":5000.0)", R"("trackM":[5000.0])")},
      {"number for carPath", edited(R"("carPath":"c")", R"("carPath":5)")},
      {"null for config", edited(R"("config":"")", R"("config":null)")},
      {"object for sectorStarts", edited("[0.0,0.5]", R"({"a":0.0})")},
      {"number for sectorStarts", edited("[0.0,0.5]", "0.0")},
      {"null for bestSectors", edited("[1.25,2.0]", "null")},
      {"string in sectors", edited("[1.5,2.5]", R"([1.5,"2.5"])")},
      {"null in timeS", edited("[0.5,4.0]", "[0.5,null]")},
      {"string for key", edited(R"({"carPath":"c","trackName":"t","config":""})", R"("c")")},
      {"null for bestLap", edited(R"({"sectors":[1.5,2.5],"timeS":[0.5,4.0]})", "null")},
      {"a string for the record", R"("record")"},
      {"null for the record", "null"},
      {"a number for the record", "1"},

      // Text after the record.
      {"a letter after", base + "x"},
      {"white space then a letter after", base + "\n x"},
      {"a second object after", base + base},
      {"a second object after a line break", base + "\n" + base},
      {"a comma after", base + ","},
      {"a NUL after", base + std::string(1, '\0')},
      {"a NUL and a letter after", base + std::string(1, '\0') + "x"},
      {"a NUL and a second object after", base + std::string(1, '\0') + base},
      {"a form feed after", base + "\f"},
      {"a vertical tab after", base + "\v"},
      {"a no-break space after", base + "\xC2\xA0"},
      {"a comment after", base + "// done"},

      // Versions.
      {"version 1.0", edited(R"("version":1,)", R"("version":1.0,)")},
      {"version 1e0", edited(R"("version":1,)", R"("version":1e0,)")},
      {"version 10e-1", edited(R"("version":1,)", R"("version":10e-1,)")},
      {"version 256", edited(R"("version":1,)", R"("version":256,)")},
      {"version 18446744073709551617", edited(R"("version":1,)", R"("version":18446744073709551617,)")},
      {"version -1", edited(R"("version":1,)", R"("version":-1,)")},
      {"version \"1\"", edited(R"("version":1,)", R"("version":"1",)")},
      {"version true", edited(R"("version":1,)", R"("version":true,)")},
      {"version null", edited(R"("version":1,)", R"("version":null,)")},

      // Array forms with the wrong count.
      {"key of 2 strings", edited(R"({"carPath":"c","trackName":"t","config":""})", R"(["c","t"])")},
      {"key of 4 strings", edited(R"({"carPath":"c","trackName":"t","config":""})", R"(["c","t","",""])")},
      {"bestLap of 1 array", edited(R"({"sectors":[1.5,2.5],"timeS":[0.5,4.0]})", R"([[1.5,2.5]])")},
      {"bestLap of 3 arrays", edited(R"({"sectors":[1.5,2.5],"timeS":[0.5,4.0]})", R"([[1.5,2.5],[0.5,4.0],[]])")},
      {"record of 5", R"([1,["c","t",""],5000.0,[0.0,0.5],[[1.5,2.5],[0.5,4.0]]])"},
      {"record of 7", R"([1,["c","t",""],5000.0,[0.0,0.5],[[1.5,2.5],[0.5,4.0]],[1.25,2.0],[]])"},
      {"empty array", "[]"},
      {"record array in the wrong order", R"([1,5000.0,["c","t",""],[0.0,0.5],[[1.5,2.5],[0.5,4.0]],[1.25,2.0]])"},

      // Deeper than the format.
      {"an array inside sectors", edited("[1.5,2.5]", "[[1.5],2.5]")},
      {"an array inside timeS", edited("[0.5,4.0]", "[0.5,[4.0]]")},
      {"an object inside bestSectors", edited("[1.25,2.0]", R"([1.25,{"a":2.0}])")},
      {"an array for carPath", edited(R"("carPath":"c")", R"("carPath":["c"])")},
      {"the record wrapped in an array", "[" + base + "]"},
      {"100000 open brackets", std::string(100000, '[')},
      {"100000 nested arrays", std::string(100000, '[') + std::string(100000, ']')},
      {"100000 nested objects", [] {
         // The format nests at most three levels (record, bestLap, its arrays), so nesting this
         // deep is never a record and is expected to be refused.
         std::string s;
         for (int i = 0; i < 100000; ++i) s += R"({"a":)";
         return s + "1" + std::string(100000, '}');
       }()},

      // Invalid UTF-8 in a string.
      {"a lone FF byte", edited(R"("carPath":"c")", "\"carPath\":\"c\xFF\"")},
      {"a truncated two-byte character", edited(R"("carPath":"c")", "\"carPath\":\"c\xC3\"")},
      {"an overlong slash", edited(R"("trackName":"t")", "\"trackName\":\"\xC0\xAF\"")},
      {"an encoded surrogate", edited(R"("config":"")", "\"config\":\"\xED\xA0\x80\"")},
      {"beyond U+10FFFF", edited(R"("config":"")", "\"config\":\"\xF4\x90\x80\x80\"")},
      {"an escaped lone surrogate", edited(R"("config":"")", R"("config":"\ud800")")},
      {"a raw line feed in a string", edited(R"("config":"")", "\"config\":\"a\nb\"")},
      {"invalid UTF-8 outside strings", base + "\xFF"},

      // Not JSON at all, or not the JSON grammar.
      {"empty input", ""},
      {"white space only", " \n\t\r"},
      {"a truncated record", base.substr(0, base.size() - 1)},
      {"NaN", edited("[1.5,2.5]", "[NaN,2.5]")},
      {"Infinity", edited("[1.5,2.5]", "[Infinity,2.5]")},
      {"a leading plus", edited("[1.5,2.5]", "[+1.5,2.5]")},
      {"a leading zero", edited("[1.5,2.5]", "[01.5,2.5]")},
      {"a bare point", edited("[1.5,2.5]", "[.5,2.5]")},
      {"a trailing comma in an array", edited("[1.5,2.5]", "[1.5,2.5,]")},
      {"single quotes", edited(R"("carPath":"c")", R"("carPath":'c')")},
      {"a leading byte-order mark", "\xEF\xBB\xBF" + base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the first 300 characters are printed, so the 100000-bracket cases do not flood the
    // output.
    EXPECT_FALSE(read(c.text)) << c.text.substr(0, 300);
  }
}

// Versions 0 and 255 are JSON integers in range: they read, and only validation refuses them.
TEST(BestsJsonReader, VersionRangeThenValidation) {
  Bests b;
  b.key = {"cars/mx5", "lagunaseca", ""};
  b.trackM = 100.0f;
  b.sectorStarts = {0.0f};
  b.bestLap.sectors = {60.0};
  // A valid record with one sector starting at 0, a 60 s lap sector, a best of 59 and 100 time
  // samples.
  for (int i = 0; i < 100; ++i) b.bestLap.timeS.push_back(0.6f * static_cast<float>(i + 1));
  b.bestSectors = {59.0};
  ASSERT_TRUE(b.is_valid());
  const std::string text = write_bests_json(b);
  // The text must begin with the version 1 prefix, so the splice below replaces exactly that
  // number.
  ASSERT_EQ(text.rfind(R"({"version":1,)", 0), 0u);

  struct Case {
    const char* version;
    uint8_t parsed;
    bool valid;
  };
  // The reader takes any integer from 0 to 255; is_valid accepts only version 1.
  const Case cases[] = {{"0", 0, false}, {"1", 1, true}, {"2", 2, false}, {"255", 255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Keeps everything after `{"version":1` and puts the case's version text in front of it.
    const std::string changed = std::string(R"({"version":)") + c.version + text.substr(std::string_view(R"({"version":1)").size());
    const std::optional<Bests> got = read(changed);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->version, c.parsed);
    EXPECT_EQ(got->is_valid(), c.valid);
  }
}

}  // namespace
}  // namespace revaz::analysis
