/*
 * Checks that local_time turns several instants into a calendar time that std::mktime maps back to
 * the same Unix time, with years from 1970 on.
 */
#include "platform/local_time.h"

#include <gtest/gtest.h>

namespace revaz::platform {
namespace {

TEST(LocalTime, IsTheInverseOfTheSystemsLocalTimeToUnixConversion) {
  const std::time_t now = std::time(nullptr);
  for (std::time_t t : {now, now - 86400 * 183, std::time_t{1700000000}, std::time_t{86400}}) {
    auto local = local_time(t);
    ASSERT_TRUE(local) << t;
    std::tm copy = *local;
    EXPECT_EQ(std::mktime(&copy), t) << t;
    EXPECT_GE(local->tm_year, 70) << t;
  }
}

}  // namespace
}  // namespace revaz::platform
