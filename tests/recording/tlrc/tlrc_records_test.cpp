// Session and Index payloads.
#include <gtest/gtest.h>

#include <vector>

#include "recording/tlrc/tlrc_index.h"
#include "recording/tlrc/tlrc_session_record.h"

namespace revaz::recording {
namespace {

TEST(TlrcSessionRecord, RoundTripsAndRejectsBadPayloads) {
  std::vector<uint8_t> payload;
  encode_session_record(0xA1B2C3D4u, "DriverInfo:\n UserName: Jos\xC3\xA9\n", payload);
  EXPECT_EQ(payload[0], 0xD4);
  auto r = parse_session_record(payload);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->update, 0xA1B2C3D4u);
  EXPECT_EQ(r->text, "DriverInfo:\n UserName: Jos\xC3\xA9\n");

  struct Case {
    std::vector<uint8_t> payload;
    const char* reason;  // nullptr: counter 7 and an empty text
  };
  const Case cases[] = {
      {{7, 0, 0, 0}, nullptr},
      {{7, 0, 0}, "short session record"},
      {{}, "short session record"},
      {{7, 0, 0, 0, 'J', 'o', 's', 0xE9}, "session info is not UTF-8"},
      {{7, 0, 0, 0, 0xED, 0xA0, 0x80}, "session info is not UTF-8"},
  };
  for (const auto& c : cases) {
    auto s = parse_session_record(c.payload);
    if (c.reason == nullptr) {
      ASSERT_TRUE(s);
      EXPECT_EQ(s->update, 7u);
      EXPECT_EQ(s->text, "");
    } else {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().reason, c.reason);
    }
  }
}

TEST(TlrcIndex, RoundTripsAndChecksItsSize) {
  const std::vector<TlrcIndexEntry> entries = {{460, 100, 159}, {0x1'0000'0000ull, 160, 219}};
  std::vector<uint8_t> payload;
  ASSERT_TRUE(encode_index_payload(entries, payload));
  ASSERT_EQ(payload.size(), 36u);
  EXPECT_EQ(payload[0], 2);
  EXPECT_EQ(payload[4], 100);
  EXPECT_EQ(payload[8], 159);
  EXPECT_EQ(payload[12] | (payload[13] << 8), 460);
  auto back = parse_index_record(payload);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, entries);

  std::vector<uint8_t> one = {1, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
  auto r = parse_index_record(one);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::vector<TlrcIndexEntry>{{16, 5, 6}}));

  struct Case {
    std::vector<uint8_t> payload;
    const char* reason;
  };
  auto two = one;
  two[0] = 2;
  const Case cases[] = {
      {two, "index size mismatch"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "index size mismatch"},  // must not allocate 4 billion entries
      {{0, 0, 0, 0, 0}, "index size mismatch"},
      {{0, 0, 0}, "short index"},
      {{}, "short index"},
  };
  for (const auto& c : cases) {
    auto e = parse_index_record(c.payload);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().reason, c.reason);
  }
  auto empty = parse_index_record(std::vector<uint8_t>(4, 0));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace revaz::recording
