/*
 * DiskSubHeader::parse keeps the first 32 bytes of its input unchanged and fails with TooShort
 * when fewer are given; the session accessors read their values from those bytes. The second test
 * parses the bytes at offset 112 of a recorded disk file and checks each accessor against known
 * values.
 */
#include "sdk/disk_sub_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_data.h"

namespace revaz::sdk {
namespace {

TEST(DiskSubHeader, TakesTheFirst32BytesUnchanged) {
  // Forty bytes: anything past the first 32 is ignored.
  std::vector<uint8_t> b(40);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i + 1);
  const auto d = DiskSubHeader::parse(b);
  ASSERT_TRUE(d);
  EXPECT_TRUE(std::equal(d->bytes.begin(), d->bytes.end(), b.begin()));

  // One byte short gives TooShort, with both the needed and the received size in its texts.
  EXPECT_EQ(DiskSubHeader::parse(std::span(b).first(31)).error().debug(), "TooShort { needed: 32, got: 31 }");
  EXPECT_EQ(DiskSubHeader::parse(std::span(b).first(31)).error().message(), "buffer too short: need 32 bytes, got 31");
}

TEST(DiskSubHeader, RecordedDiskFile) {
  const auto file = test::read_data("spielberg-short.ibt");
  const auto d = DiskSubHeader::parse(std::span(file).subspan(112));
  ASSERT_TRUE(d);
  EXPECT_TRUE(std::equal(d->bytes.begin(), d->bytes.end(), file.begin() + 112));
  EXPECT_EQ(d->sessionStartDate(), 1719258336);  // 2024-06-24
  EXPECT_EQ(d->sessionStartTime(), 932.000000635264);
  EXPECT_EQ(d->sessionEndTime(), 938.4833339685914);
  EXPECT_EQ(d->sessionLapCount(), 1);
  EXPECT_EQ(d->sessionRecordCount(), 390);
}

}  // namespace
}  // namespace revaz::sdk
