// anonymize_session_text on the simulator's own session texts: the result still reads as a
// session, with the same track, sessions, car classes and cars, and none of the people's names.
#include "app/anonymize/anonymize_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/session/session_info.h"
#include "sdk/session/white_space.h"
#include "support/ibt_fixture.h"
#include "support/test_data.h"
#include "support/test_simulator.h"

namespace revaz::app {
namespace {

std::string yaml_fixture(const std::string& name) {
  const std::vector<uint8_t> bytes = test::read_data(name);
  return std::string(bytes.begin(), bytes.end());
}

// The text the live memory image publishes: its session area up to the first zero byte.
std::string live_image_text() {
  const test::SimImage image = test::load_memory_image(test::data_path("monza-live-memory.bin"));
  const auto length = static_cast<size_t>(test::get_i32(image.memory, 16));
  const auto offset = static_cast<size_t>(test::get_i32(image.memory, 20));
  const std::string area(image.memory.begin() + static_cast<ptrdiff_t>(offset),
                         image.memory.begin() + static_cast<ptrdiff_t>(offset + length));
  return area.substr(0, area.find('\0'));
}

struct KeyValue {
  std::string key, value;
};

// The key and value of a "key: value" line (list dash and surrounding quotes dropped).
std::optional<KeyValue> key_value(std::string_view line) {
  line = sdk::trim_white_space(line);
  if (line.starts_with("- ")) line.remove_prefix(2);
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view value = sdk::trim_white_space(line.substr(colon + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return KeyValue{std::string(sdk::trim_white_space(line.substr(0, colon))), std::string(value)};
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_name_key(const std::string& key) { return key == "UserName" || key == "TeamName" || key == "AbbrevName"; }

// The values of the name keys that must not survive: every non-empty one, except those that also
// stand on a line of another key (a pace car's name may be its car's name too).
std::set<std::string> names_to_hide(const std::string& text) {
  const std::vector<std::string_view> lines = lines_of(text);
  std::set<std::string> names;
  for (const auto line : lines) {
    const auto kv = key_value(line);
    if (kv && is_name_key(kv->key) && !kv->value.empty()) names.insert(kv->value);
  }
  std::erase_if(names, [&](const std::string& name) {
    for (const auto line : lines) {
      const auto kv = key_value(line);
      if ((!kv || !is_name_key(kv->key)) && line.find(name) != std::string_view::npos) return true;
    }
    return false;
  });
  return names;
}

std::set<int32_t> car_classes(const sdk::SessionInfo& info) {
  std::set<int32_t> ids;
  for (const auto& d : info.DriverInfo.Drivers) ids.insert(d.CarClassID);
  return ids;
}

struct Source {
  std::string name;
  std::function<std::string()> text;
};

TEST(AnonymizeRealText, KeepsTheSessionAndHidesThePeople) {
  const Source sources[] = {
      {"offline-testing-monza.yaml", [] { return yaml_fixture("offline-testing-monza.yaml"); }},
      {"team-practice-motegi.yaml", [] { return yaml_fixture("team-practice-motegi.yaml"); }},
      {"spielberg-short.ibt", [] { return test::load_ibt_fixture("spielberg-short.ibt").session_text; }},
      {"tsukuba-formulavee-2laps.ibt", [] { return test::load_ibt_fixture("tsukuba-formulavee-2laps.ibt").session_text; }},
      {"monza-live-memory.bin", live_image_text},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    const std::string in = source.text();
    const std::string out = anonymize_session_text(in);

    const auto before = sdk::parse_session_info(in);
    ASSERT_TRUE(before) << before.error().message();
    const auto after = sdk::parse_session_info(out);
    ASSERT_TRUE(after) << after.error().message();

    EXPECT_EQ(after->WeekendInfo.TrackName, before->WeekendInfo.TrackName);
    EXPECT_EQ(after->WeekendInfo.TrackID, before->WeekendInfo.TrackID);
    ASSERT_EQ(after->SessionInfo.Sessions.size(), before->SessionInfo.Sessions.size());
    for (size_t i = 0; i < before->SessionInfo.Sessions.size(); ++i) {
      EXPECT_EQ(after->SessionInfo.Sessions[i].SessionType, before->SessionInfo.Sessions[i].SessionType);
    }
    EXPECT_EQ(car_classes(*after), car_classes(*before));

    // The same cars, each under the identifiers that its index gives it.
    const auto& drivers = after->DriverInfo.Drivers;
    ASSERT_EQ(drivers.size(), before->DriverInfo.Drivers.size());
    for (size_t i = 0; i < drivers.size(); ++i) {
      EXPECT_EQ(drivers[i].CarIdx, before->DriverInfo.Drivers[i].CarIdx);
      EXPECT_EQ(drivers[i].CarID, before->DriverInfo.Drivers[i].CarID);
      EXPECT_EQ(drivers[i].UserID, 900000 + drivers[i].CarIdx);
      EXPECT_EQ(drivers[i].TeamID, 900000 + drivers[i].CarIdx);
    }
    if (in.find("DriverUserID:") != std::string::npos) {
      EXPECT_EQ(after->DriverInfo.DriverUserID, 900000 + after->DriverInfo.DriverCarIdx);
    }

    const std::set<std::string> names = names_to_hide(in);
    EXPECT_FALSE(names.empty());
    for (const auto& name : names) EXPECT_EQ(out.find(name), std::string::npos) << name;

    // What is already anonymous stays as it is.
    EXPECT_EQ(anonymize_session_text(out), out);
  }
}

}  // namespace
}  // namespace revaz::app
