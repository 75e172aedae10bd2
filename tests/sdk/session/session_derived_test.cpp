// Values derived from session-info texts: track length, replay flag, pit speed limit, flair and
// the driver of a car index.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sdk/session/session_info.h"

namespace revaz::sdk {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The text must be a number, one space and a unit. km and mi are both scaled by 1000 (3.5 mi gives
// 3500), and a missing unit is scaled too (1e3 gives 1e6). Overflow gives infinity, not nullopt. A
// missing space, comma decimals, hex, underscores or a unit before the number give nullopt.
TEST(SessionDerived, TrackLengthInMetres) {
  struct Case {
    const char* text;
    std::optional<float> metres;
  };
  const Case cases[] = {
      {"5.79 km", 5790.0f},   {"3.5 mi", 3500.0f},    {"4.28 km", 4.28f * 1000.0f},
      {"-2 km", -2000.0f},    {"0 km", 0.0f},         {"inf", kInf},
      {"-Infinity km", -kInf}, {".5 km", 500.0f},     {"3. km", 3000.0f},
      {"1e3", 1.0e6f},        {"1e40 km", kInf},      {"\xE3\x80\x80 0.68\xC2\xA0km", 680.0f},
      {"5.79km", {}},         {"", {}},               {"   ", {}},
      {"1,5 km", {}},         {"0x10 km", {}},        {"+ km", {}},
      {"1e km", {}},          {". km", {}},           {"1_0 km", {}},
      {"km 5", {}},
  };
  for (const auto& c : cases) {
    WeekendInfo w;
    w.TrackLength = c.text;
    EXPECT_EQ(w.track_length_m(), c.metres) << c.text;
  }
  // NaN is checked apart because it compares unequal to itself, so EXPECT_EQ on the optional would
  // fail.
  WeekendInfo w;
  w.TrackLength = "NaN km";
  ASSERT_TRUE(w.track_length_m().has_value());
  EXPECT_TRUE(std::isnan(*w.track_length_m()));
}

// Only the exact word counts, in any letter case, with no trimming and no prefix or suffix match.
TEST(SessionDerived, ReplayFlag) {
  for (const char* mode : {"replay", "Replay", "REPLAY", "rEpLaY"}) {
    WeekendInfo w;
    w.SimMode = mode;
    EXPECT_TRUE(w.is_replay()) << mode;
  }
  for (const char* mode : {"full", "replays", " replay", "replay ", "", "repla"}) {
    WeekendInfo w;
    w.SimMode = mode;
    EXPECT_FALSE(w.is_replay()) << mode;
  }
}

// kph and km/h divide by 3.6 (72 gives 20), mph multiplies by 0.44704 (45 gives 20.1168), and m/s
// is kept as is. Unit case matters, and only the first number and unit are read. Zero, negative,
// non-finite or overflowing values give nullopt, yet a tiny positive input is kept even though it
// converts to 0.
TEST(SessionDerived, PitSpeedLimitInMetresPerSecond) {
  struct Case {
    const char* text;
    std::optional<float> mps;
  };
  const Case cases[] = {
      {"72 kph", 20.0f},              {"72 km/h", 20.0f},            {"45 mph", 20.1168003f},
      {"20 m/s", 20.0f},              {"72.00 kph (45 mph)", 20.0f}, {"80.00 kph", 22.2222233f},
      {"\xC2\xA0" "72 kph", 20.0f},   {"1e-45 kph", 0.0f},           {"72 KPH", {}},
      {"72", {}},                     {"72kph", {}},                 {"kph 72", {}},
      {"0 kph", {}},                  {"-0 kph", {}},                {"-5 mph", {}},
      {"inf kph", {}},                {"nan mph", {}},               {"1e39 kph", {}},
      {"", {}},                       {"72 kmh", {}},
  };
  for (const auto& c : cases) {
    WeekendInfo w;
    w.TrackPitSpeedLimit = c.text;
    EXPECT_EQ(w.pit_speed_limit_mps(), c.mps) << c.text;
  }
  EXPECT_EQ(WeekendInfo{}.pit_speed_limit_mps(), std::nullopt);
}

// Only the exact, case-sensitive text -none- means no flair; leading spaces or other capitals are
// returned as a flair.
TEST(SessionDerived, FlairName) {
  Driver d;
  EXPECT_EQ(d.flair_name(), std::nullopt);
  d.FlairName = "-none-";
  EXPECT_EQ(d.flair_name(), std::nullopt);
  for (const char* flair : {"-None-", " -none-", "Finland"}) {
    d.FlairName = flair;
    ASSERT_TRUE(d.flair_name().has_value()) << flair;
    EXPECT_EQ(*d.flair_name(), flair);
    EXPECT_EQ(d.flair_name()->data(), d.FlairName.data());  // a view, not a copy
  }
}

// The search returns the first driver with a matching CarIdx (5 finds Drivers[1], not [2]) and
// does no range check, so -1 is found once a driver holds it. No match, or an empty list, gives
// nullptr.
TEST(SessionDerived, DriverByCarIndex) {
  DriverInfo info;
  EXPECT_EQ(info.driver_by_car_idx(0), nullptr);
  info.Drivers.resize(4);
  info.Drivers[0].CarIdx = 3;
  info.Drivers[1].CarIdx = 5;
  info.Drivers[2].CarIdx = 5;
  info.Drivers[3].CarIdx = 0;
  EXPECT_EQ(info.driver_by_car_idx(5), &info.Drivers[1]);
  EXPECT_EQ(info.driver_by_car_idx(0), &info.Drivers[3]);
  EXPECT_EQ(info.driver_by_car_idx(-1), nullptr);
  info.Drivers[3].CarIdx = -1;
  EXPECT_EQ(info.driver_by_car_idx(-1), &info.Drivers[3]);
}

}  // namespace
}  // namespace revaz::sdk
