// The recording date shown in the report, from the file's start time in Unix seconds.
#include "app/analyze/recording_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace revaz::app {
namespace {

TEST(RecordingDate, UtcMinutesWithSecondsDropped) {
  struct Case {
    int64_t seconds;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {1, "1970-01-01 00:00 UTC"},
      {59, "1970-01-01 00:00 UTC"},           // seconds dropped, not rounded
      {60, "1970-01-01 00:01 UTC"},
      {1738253340, "2025-01-30 16:09 UTC"},
      {1738253399, "2025-01-30 16:09 UTC"},
      {951782400, "2000-02-29 00:00 UTC"},     // leap day of a year divisible by 400
      {1709251199, "2024-02-29 23:59 UTC"},
      {1709251200, "2024-03-01 00:00 UTC"},
      {4107542399, "2100-02-28 23:59 UTC"},    // 2100 is not a leap year
      {4107542400, "2100-03-01 00:00 UTC"},
      {253402300799, "9999-12-31 23:59 UTC"},
      {253402300800, "10000-01-01 00:00 UTC"},
      {185480451503999, "5879611-07-11 23:59 UTC"},  // the latest instant with a date
      {185480451504000, std::nullopt},
      {0, std::nullopt},
      {-1, std::nullopt},
      {std::numeric_limits<int64_t>::min(), std::nullopt},
      {std::numeric_limits<int64_t>::max(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(format_recording_date(c.seconds), c.text);
  }
}

}  // namespace
}  // namespace revaz::app
