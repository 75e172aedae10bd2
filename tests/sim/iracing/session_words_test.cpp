/*
 * Table-driven tests fix how the session-word classifiers read simulator session data. They cover
 * session type text (a phase plus warmup and lone-qualify flags), weekend and driver info (a
 * session kind), track category text, rubber state text, a result row's running status and a
 * result row's timing state. Each test loops over a local array of cases and streams the input
 * next to every failed expectation, so one failure names its case without stopping the others. The
 * driver helper builds the small sdk::Driver rows the session-kind cases need.
 */
#include "sim/iracing/session_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace revaz::sim {
namespace {

// The table pins the rules the classifier must keep. Matching ignores letter case, and "race" wins
// over "qualify" in either word order. The warmup and lone flags are read apart from the phase, so
// "Warmup Race" is a race that is also a warmup. "Warm Up" with a blank, "Test" and the empty text
// all fall to Other and clear both flags.
TEST(SessionType, PhaseAndFlags) {
  const struct {
    std::string_view type;
    SessionPhase phase;
    bool warmup;
    bool lone;
  } cases[] = {
      {"Lone Qualify", SessionPhase::Qualify, false, true},
      {"Open Qualify", SessionPhase::Qualify, false, false},
      {"Warmup", SessionPhase::Practice, true, false},
      {"Practice", SessionPhase::Practice, false, false},
      {"Offline Testing", SessionPhase::Testing, false, false},
      {"Race", SessionPhase::Race, false, false},
      {"Heat Race", SessionPhase::Race, false, false},
      // "race" is looked for first, wherever it stands in the text.
      {"Qualify Race", SessionPhase::Race, false, false},
      {"Race Qualify", SessionPhase::Race, false, false},
      {"Practice Qualify", SessionPhase::Qualify, false, false},
      // The flags do not depend on the phase.
      {"Warmup Race", SessionPhase::Race, true, false},
      {"Lone Practice", SessionPhase::Practice, false, true},
      {"LONE QUALIFY", SessionPhase::Qualify, false, true},
      {"WARMUP", SessionPhase::Practice, true, false},
      {"OFFLINE TESTING", SessionPhase::Testing, false, false},
      {"RACE", SessionPhase::Race, false, false},
      {"Warm Up", SessionPhase::Other, false, false},
      {"Time Trial", SessionPhase::Other, false, false},
      {"Test", SessionPhase::Other, false, false},
      {"", SessionPhase::Other, false, false},
  };
  for (const auto& c : cases) {
    // The quotes around the text in each failure message show the exact input, blanks included.
    EXPECT_EQ(classify_session_type(c.type), c.phase) << '"' << c.type << '"';
    EXPECT_EQ(is_warmup_session(c.type), c.warmup) << '"' << c.type << '"';
    EXPECT_EQ(is_lone_qualify_session(c.type), c.lone) << '"' << c.type << '"';
  }
}

// Sets only the fields the session-kind cases read; the spectator and pace-car flags default to 0,
// so most cases pass just an index and the AI flag.
sdk::Driver driver(int32_t car_idx, int32_t is_ai, int32_t is_spectator = 0, int32_t is_pace_car = 0) {
  sdk::Driver d;
  d.CarIdx = car_idx;
  d.CarIsAI = is_ai;
  d.IsSpectator = is_spectator;
  d.CarIsPaceCar = is_pace_car;
  return d;
}

// Each case expects the kind from the first condition that holds, in the order AI present, league,
// special event, official, hosted without a series, other. The first case has league 5 and is
// official, yet its AI driver makes it WithAi; "special before official" is official too, but its
// event type makes it Special. An AI counts even as a spectator or the pace car, and an empty
// driver list has no AI.
TEST(SessionKind, FirstConditionThatHoldsDecides) {
  const sdk::Driver human = driver(0, 0);
  const sdk::Driver ai = driver(1, 1);
  const struct {
    const char* what;
    int32_t league_id;
    std::string event_type;
    int32_t official;
    int32_t subsession_id;
    int32_t series_id;
    std::vector<sdk::Driver> drivers;
    SessionKind kind;
  } cases[] = {
      {"league with an AI driver", 5, "Race", 1, 100, 0, {human, ai}, SessionKind::WithAi},
      {"AI spectator counts", 0, "", 0, 0, 0, {human, driver(2, 1, 1)}, SessionKind::WithAi},
      {"AI pace car counts", 0, "", 0, 0, 0, {human, driver(2, 1, 0, 1)}, SessionKind::WithAi},
      {"league", 5, "Special Event", 1, 100, 0, {human}, SessionKind::League},
      {"special in capitals", 0, "SPECIAL EVENT", 1, 100, 7, {human}, SessionKind::Special},
      {"special before official", 0, "Special Event", 1, 100, 7, {human}, SessionKind::Special},
      {"official", 0, "Race", 1, 100, 0, {human}, SessionKind::Official},
      {"hosted without series", 0, "Race", 0, 100, 0, {human}, SessionKind::NoSeries},
      {"hosted with a series", 0, "Race", 0, 100, 7, {human}, SessionKind::Other},
      {"no subsession", 0, "Race", 0, 0, 0, {human}, SessionKind::Other},
      {"no Drivers: no AI", 0, "Race", 0, 100, 0, {}, SessionKind::NoSeries},
      {"league 0 and negative ids", 0, "", 0, -1, 0, {human}, SessionKind::Other},
  };
  for (const auto& c : cases) {
    // A fresh SessionInfo per case keeps the values of one case out of the next.
    sdk::SessionInfo info;
    info.WeekendInfo.LeagueID = c.league_id;
    info.WeekendInfo.EventType = c.event_type;
    info.WeekendInfo.Official = c.official;
    info.WeekendInfo.SubSessionID = c.subsession_id;
    info.WeekendInfo.SeriesID = c.series_id;
    info.DriverInfo.Drivers = c.drivers;
    EXPECT_EQ(classify_session_kind(info), c.kind) << c.what;
    // has_ai_driver must hold exactly for the WithAi rows, which ties the first rule of the kind
    // to the separate helper.
    EXPECT_EQ(has_ai_driver(info.DriverInfo), c.kind == SessionKind::WithAi) << c.what;
  }
}

// Category text matches only as a whole, after letter case is folded and each hyphen or underscore
// reads as one blank. Blanks are neither trimmed nor merged, so "road " and "sports__car" (two
// blanks after the swap) stay Other. A prefix such as "dirt", or a longer text that contains a
// category, is Other as well.
TEST(TrackCategoryWords, WholeFoldedTextWithHyphenAndUnderscoreAsBlank) {
  const struct {
    std::string_view category;
    TrackCategory want;
  } cases[] = {
      {"oval", TrackCategory::Oval},
      {"sportscar", TrackCategory::SportsCar},
      {"sports car", TrackCategory::SportsCar},
      {"formulacar", TrackCategory::FormulaCar},
      {"formula car", TrackCategory::FormulaCar},
      {"dirt oval", TrackCategory::DirtOval},
      {"dirt road", TrackCategory::DirtRoad},
      {"road", TrackCategory::Road},
      {"Oval", TrackCategory::Oval},
      {"ROAD", TrackCategory::Road},
      {"SportsCar", TrackCategory::SportsCar},
      {"sports_car", TrackCategory::SportsCar},
      {"sports-car", TrackCategory::SportsCar},
      {"Formula_Car", TrackCategory::FormulaCar},
      {"Dirt_Road", TrackCategory::DirtRoad},
      {"dirt-oval", TrackCategory::DirtOval},
      {"road ", TrackCategory::Other},
      {" road", TrackCategory::Other},
      {"road_", TrackCategory::Other},
      {"sports__car", TrackCategory::Other},
      {"sports  car", TrackCategory::Other},
      {"roads", TrackCategory::Other},
      {"dirt", TrackCategory::Other},
      {"formula car road", TrackCategory::Other},
      {"formula  car", TrackCategory::Other},
      {"", TrackCategory::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_track_category(c.category), c.want) << '"' << c.category << '"';
}

// Rubber text is trimmed at both ends of ASCII blanks, tabs and line ends as well as the no-break,
// ideographic and em spaces. It is then compared whole, without letter case, to one of the listed
// phrases. Inside the text there must be single blanks, so hyphens, underscores, doubled blanks or
// a missing blank give no value, and so do empty or all-blank texts.
TEST(RubberStateWords, TrimmedTextEqualToOneWord) {
  const struct {
    std::string_view text;
    std::optional<RubberState> want;
  } cases[] = {
      {"clean", RubberState::Clean},
      {"slight usage", RubberState::SlightUsage},
      {"low usage", RubberState::LowUsage},
      {"moderately low usage", RubberState::ModeratelyLowUsage},
      {"moderate usage", RubberState::ModerateUsage},
      {"moderately high usage", RubberState::ModeratelyHighUsage},
      {"high usage", RubberState::HighUsage},
      {"extensive usage", RubberState::ExtensiveUsage},
      {"maximum usage", RubberState::MaximumUsage},
      {"carry over", RubberState::CarryOver},
      {"  MODERATE USAGE  ", RubberState::ModerateUsage},
      {"Moderately Low Usage", RubberState::ModeratelyLowUsage},
      {"\tCarry Over\r\n", RubberState::CarryOver},
      {"\xC2\xA0" "moderate usage" "\xC2\xA0", RubberState::ModerateUsage},      // U+00A0
      {"\xE3\x80\x80" "High Usage" "\xE3\x80\x80", RubberState::HighUsage},      // U+3000
      {"\xE2\x80\x83" "clean", RubberState::Clean},                              // U+2003
      {"moderate-usage", std::nullopt},
      {"moderate_usage", std::nullopt},
      {"moderate  usage", std::nullopt},
      {"moderateusage", std::nullopt},
      {"moderate usage extra", std::nullopt},
      {"clean track", std::nullopt},
      {"usage", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_rubber_state(c.text), c.want) << '"' << c.text << '"';
}

// A reason id of 1 or 32 gives Out whatever the text says. With id 0 or -1 the text decides, and
// only an untrimmed "Running" in any letter case counts: {-1, "Running"} is Running, while {1,
// "Running"} is Out.
TEST(RunningStatusWords, ReasonIdThenExactRunningText) {
  const struct {
    int32_t reason_out_id;
    std::string reason;
    RunningStatus want;
  } cases[] = {
      {0, "Running", RunningStatus::Running},
      {0, "RUNNING", RunningStatus::Running},
      {0, "running", RunningStatus::Running},
      {-1, "Running", RunningStatus::Running},
      {0, "Running ", RunningStatus::Unknown},
      {0, " Running", RunningStatus::Unknown},
      {0, "Runnin", RunningStatus::Unknown},
      {0, "Disconnected", RunningStatus::Unknown},
      {0, "", RunningStatus::Unknown},
      {1, "Running", RunningStatus::Out},
      {1, "", RunningStatus::Out},
      {32, "Disconnected", RunningStatus::Out},
  };
  for (const auto& c : cases) {
    sdk::ResultPosition row;
    row.ReasonOutId = c.reason_out_id;
    row.ReasonOutStr = c.reason;
    EXPECT_EQ(classify_running_status(row), c.want) << c.reason_out_id << " \"" << c.reason << '"';
  }
}

// A row is usable only with a position of at least 1 and laps complete of at least 0. A usable row
// is Timed when its last time compares greater than zero, which infinity does; NaN, zero and -1 do
// not.
TEST(ResultRowStateWords, UsableRowsAreTimedByLastTime) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    int32_t position;
    int32_t laps_complete;
    float last_time;
    ResultRowState want;
  } cases[] = {
      {"position 0 with laps and a time", 0, 12, 95.2f, ResultRowState::NoRow},
      {"negative position", -1, 12, 95.2f, ResultRowState::NoRow},
      {"laps complete -1", 3, -1, 95.2f, ResultRowState::NoRow},
      {"timed", 3, 12, 95.2f, ResultRowState::Timed},
      {"timed at position 1 with no laps", 1, 0, 0.001f, ResultRowState::Timed},
      {"infinite time counts as > 0", 1, 0, inf, ResultRowState::Timed},
      {"zero time", 3, 12, 0.0f, ResultRowState::Untimed},
      {"the simulator's -1 for no time", 3, 12, -1.0f, ResultRowState::Untimed},
      {"NaN time", 3, 12, nan, ResultRowState::Untimed},
  };
  for (const auto& c : cases) {
    sdk::ResultPosition row;
    row.Position = c.position;
    row.LapsComplete = c.laps_complete;
    row.LastTime = c.last_time;
    EXPECT_EQ(classify_result_row(&row), c.want) << c.what;
  }
  // A null row pointer gives NoRow instead of being read.
  EXPECT_EQ(classify_result_row(nullptr), ResultRowState::NoRow);
}

}  // namespace
}  // namespace revaz::sim
