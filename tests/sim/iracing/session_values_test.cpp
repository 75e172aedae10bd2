// The part of a frame that comes from the session info: identifiers and season, the session's
// limits and words, the player's result rows, car classes, the player's car and the texts of car
// entries, each built from a small hand-written session text and read from the adapter's frame.
#include "sim/iracing/session_values.h"

#include <gtest/gtest.h>

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/iracing/iracing_adapter.h"
#include "support/synthetic_telemetry.h"
#include "support/value_text.h"

namespace revaz::sim {
namespace {

using sdk::VarType;
using test::session_event;
using test::SyntheticTelemetry;

// Every per-car array channel gets this many entries, which the adapter reads as car indexes 0 to
// 7.
constexpr uint64_t kSlots = 8;

using test::show;

// Session channels and the required per-car arrays of eight slots, every car on track.
SyntheticTelemetry telemetry(int session_num) {
  const std::vector<double> on_track(kSlots, 3);
  // Every car gets the same lap distance fraction of 0.5.
  const std::vector<double> half_lap(kSlots, 0.5);
  return SyntheticTelemetry({
      {"SessionTime", VarType::Double, 1, {1}},
      {"SessionNum", VarType::Int, 1, {static_cast<double>(session_num)}},
      {"PlayerCarIdx", VarType::Int, 1, {0}},
      {"CarIdxLap", VarType::Int, kSlots},
      {"CarIdxLapCompleted", VarType::Int, kSlots},
      {"CarIdxLapDistPct", VarType::Float, kSlots, half_lap},
      {"CarIdxPosition", VarType::Int, kSlots},
      {"CarIdxClassPosition", VarType::Int, kSlots},
      {"CarIdxEstTime", VarType::Float, kSlots},
      {"CarIdxF2Time", VarType::Float, kSlots},
      {"CarIdxLastLapTime", VarType::Float, kSlots},
      {"CarIdxBestLapTime", VarType::Float, kSlots},
      {"CarIdxOnPitRoad", VarType::Bool, kSlots},
      {"CarIdxTrackSurface", VarType::Int, kSlots, on_track},
  });
}

// The frame a new adapter builds from this session text for the given SessionNum.
std::optional<SimFrame> frame_for(const std::string& text, int session_num = 0) {
  // A fresh telemetry source and adapter per call keep each test's session text from leaking into
  // another.
  const SyntheticTelemetry t = telemetry(session_num);
  IracingAdapter a;
  // Layout, then session text, then frame data: the frame event is sent last so that both the
  // channel layout and the session info are already known when it is decoded.
  a.on_event(t.layout_event());
  a.on_event(session_event(text));
  const SimFrame* f = a.on_event(t.frame_event());
  // A null frame most often means the adapter refused the session text, so the refusal count and
  // the text are printed to tell that apart from other causes.
  if (f == nullptr) {
    ADD_FAILURE() << "no frame; rejected session infos: " << a.rejected_session_infos() << "\n" << text;
    return std::nullopt;
  }
  // The frame is copied out because `a`, which `f` comes from, is destroyed when the function
  // returns.
  return *f;
}

// Each argument must already carry its own indentation and end in a newline. The sessions text
// goes under " Sessions:" inside SessionInfo.
std::string info(const std::string& weekend, const std::string& sessions, const std::string& driver_info) {
  return "WeekendInfo:\n" + weekend + "SessionInfo:\n Sessions:\n" + sessions + "DriverInfo:\n" + driver_info;
}

// One Drivers entry; `extra` holds further keys, each line indented by three blanks.
std::string driver(int car_idx, const std::string& extra = "") {
  // The user name "Driver N" is what CarEntryTextsFromTheDriverRecord expects for car N.
  return " - CarIdx: " + std::to_string(car_idx) + "\n   UserName: Driver " + std::to_string(car_idx) + "\n" + extra;
}

// A session with the given number and extra keys (lines indented by three blanks).
std::string session(int num, const std::string& extra = "", const std::string& type = "Race") {
  return " - SessionNum: " + std::to_string(num) + "\n   SessionType: " + type + "\n" + extra;
}

// Zero times gives an empty string.
std::string repeated(std::string_view text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Whether Drivers is absent or an empty list, no cars, classes, player car or iRating appear. The
// user id then comes only from DriverUserID, and a negative one is dropped. With no AI drivers to
// find, official_no_ai follows Official alone, and both 1 and 2 count as official.
TEST(SessionValues, WithoutDriversTheFieldIsEmpty) {
  const struct {
    const char* what;
    std::string driver_info;
    int official;
    std::optional<int64_t> user_id;
    bool official_no_ai;
  } cases[] = {
      {"no Drivers key, official", " DriverCarIdx: 0\n DriverUserID: 77\n", 1, 77, true},
      {"an empty Drivers list, unofficial", " DriverCarIdx: 0\n DriverUserID: 77\n Drivers: []\n", 0, 77, false},
      {"Official 2 counts as official", " DriverCarIdx: 0\n DriverUserID: 77\n", 2, 77, true},
      {"no DriverUserID", " DriverCarIdx: 0\n", 1, std::nullopt, true},
      {"a negative DriverUserID", " DriverCarIdx: 0\n DriverUserID: -4\n Drivers:\n", 1, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = frame_for(
        info(" Official: " + std::to_string(c.official) + "\n", session(0), c.driver_info));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->cars.empty());
    EXPECT_TRUE(f->car_classes.empty());
    EXPECT_FALSE(f->player_car.has_value());
    EXPECT_FALSE(f->player_irating.has_value());
    EXPECT_EQ(f->user_id, c.user_id);
    EXPECT_EQ(f->official_no_ai, c.official_no_ai);
  }
}

TEST(SessionValues, LimitsOfTheCurrentSession) {
  const struct {
    const char* laps;
    const char* time;
    int frame_session;
    std::string session_laps, time_limit;
  } cases[] = {
      {"'+20'", "1800.0000 sec", 2, "20", "1800"},
      {"\" 20\"", "0.0000 sec", 2, "-", "-"},
      {"\"20 \"", "-5 sec", 2, "-", "-"},
      {"-3", "unlimited", 2, "-3", "-"},
      {"unlimited", "\"\\u00a0600 sec\"", 2, "-", "600"},
      {"2147483648", "'.5'", 2, "-", "0.5"},
      {"''", "''", 2, "-", "-"},
      {"20", "'1e400 sec'", 2, "20", "-"},
      {"20", "1800 sec", 3, "-", "-"},  // no session 3: no current session
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.laps) + " / " + c.time);
    const std::string sessions = session(1, "   SessionLaps: 5\n   SessionTime: 60 sec\n") +
                                 session(2, std::string("   SessionLaps: ") + c.laps + "\n   SessionTime: " + c.time + "\n");
    const auto f = frame_for(info("", sessions, " DriverCarIdx: 0\n"), c.frame_session);
    ASSERT_TRUE(f);
    EXPECT_EQ(show(f->session_laps), c.session_laps);
    EXPECT_EQ(show(f->session_time_limit), c.time_limit);
  }
}

// The rubber state is matched after trimming and ignoring case, but "moderate-usage" is not
// matched. "Lone Qualify" gives the Qualify phase plus is_lone_qualify, and "Warmup" gives
// Practice plus is_warmup. With frame_session 4 and only session 0 present, the phase is Other and
// the rubber state is empty.
TEST(SessionValues, WordsOfTheCurrentSession) {
  const struct {
    const char* extra;
    const char* type;
    int frame_session;
    std::optional<RubberState> rubber;
    SessionPhase phase;
    bool warmup, lone;
  } cases[] = {
      {"   SessionTrackRubberState: \"  MODERATE USAGE  \"\n", "Race", 0, RubberState::ModerateUsage,
       SessionPhase::Race, false, false},
      {"   SessionTrackRubberState: moderate-usage\n", "Race", 0, std::nullopt, SessionPhase::Race, false, false},
      {"   SessionTrackRubberState: carry over\n", "Lone Qualify", 0, RubberState::CarryOver, SessionPhase::Qualify,
       false, true},
      {"", "Warmup", 0, std::nullopt, SessionPhase::Practice, true, false},
      {"   SessionTrackRubberState: clean\n", "Race", 4, std::nullopt, SessionPhase::Other, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.extra) + c.type);
    const auto f = frame_for(info("", session(0, c.extra, c.type), " DriverCarIdx: 0\n"), c.frame_session);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->rubber_state, c.rubber);
    EXPECT_EQ(f->session_phase, c.phase);
    EXPECT_EQ(f->is_warmup, c.warmup);
    EXPECT_EQ(f->is_lone_qualify, c.lone);
  }
  // The caution count is read from the current session only.
  const auto f = frame_for(info("", session(0, "   ResultsNumCautionFlags: 3\n"), " DriverCarIdx: 0\n"), 0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->caution_flags, 3u);
  // With SessionNum 1 there is no current session, so the count is empty even though session 0 has
  // one.
  EXPECT_EQ(frame_for(info("", session(0, "   ResultsNumCautionFlags: 3\n"), " DriverCarIdx: 0\n"), 1)->caution_flags,
            std::nullopt);
}

// The player's row in a one-session text; DriverCarIdx is 1.
std::optional<SessionResult> player_result(const std::string& row) {
  // The row lines go under the single "- CarIdx: 1" item and need five blanks of indentation.
  const std::string sessions = session(0, "   ResultsPositions:\n   - CarIdx: 1\n" + row);
  const auto f = frame_for(info("", sessions, " DriverCarIdx: 1\n"));
  // Anything other than exactly one result is a failure, so callers only see the player's single
  // row.
  if (!f || f->results.size() != 1) {
    ADD_FAILURE() << "expected one result";
    return std::nullopt;
  }
  return f->results[0];
}

// Position and StartingPosition are one-based, so 0 and values above 65535 become "-".
// ClassPosition and ClassStartingPosition are zero-based and shown one higher, so 0 gives 1, 65534
// gives 65535, and 65535 or -1 give "-". A missing ClassPosition counts as 0, but with Position 0
// the class position is dropped too, while Position 65536 drops only the position.
TEST(SessionValues, PlayerResultPositions) {
  const struct {
    const char* row;
    std::string position, class_position, starting, class_starting;
  } cases[] = {
      {"     Position: 3\n     ClassPosition: 0\n", "3", "1", "-", "-"},
      {"     Position: 0\n     ClassPosition: 0\n", "-", "-", "-", "-"},
      {"     Position: 1\n     ClassPosition: 65534\n", "1", "65535", "-", "-"},
      {"     Position: 1\n     ClassPosition: 65535\n", "1", "-", "-", "-"},
      {"     Position: 2\n     ClassPosition: -1\n", "2", "-", "-", "-"},
      {"     Position: 65536\n     ClassPosition: 0\n", "-", "1", "-", "-"},
      {"     Position: 1\n     StartingPosition: 0\n     ClassStartingPosition: 0\n", "1", "1", "-", "1"},
      {"     Position: 1\n     StartingPosition: 4\n     ClassStartingPosition: -1\n", "1", "1", "4", "-"},
      {"     Position: 1\n     StartingPosition: 65536\n     ClassStartingPosition: 65534\n", "1", "1", "-", "65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const auto r = player_result(c.row);
    ASSERT_TRUE(r);
    EXPECT_EQ(show(r->position), c.position);
    EXPECT_EQ(show(r->class_position), c.class_position);
    EXPECT_EQ(show(r->starting_position), c.starting);
    EXPECT_EQ(show(r->class_starting_position), c.class_starting);
  }
}

// -1 empties each field. Missing counts read as 0, and ReasonOutId 0 is kept. FastestTime must be
// finite and above zero, so .inf, .nan and 0 all give "-".
TEST(SessionValues, PlayerResultCounts) {
  const struct {
    const char* row;
    std::string laps_complete, laps_led, incidents, fastest_time, reason_out_id;
  } cases[] = {
      {"     LapsComplete: 12\n     LapsLed: 0\n     Incidents: 4\n     FastestTime: 90.5\n     ReasonOutId: 0\n",
       "12", "0", "4", "90.5", "0"},
      {"     LapsComplete: -1\n     LapsLed: -1\n     Incidents: -1\n     FastestTime: -1\n     ReasonOutId: -1\n",
       "-", "-", "-", "-", "-"},
      {"     FastestTime: .inf\n     ReasonOutId: 32\n", "0", "0", "0", "-", "32"},
      {"     FastestTime: .nan\n", "0", "0", "0", "-", "0"},
      {"     FastestTime: 0\n", "0", "0", "0", "-", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const auto r = player_result(c.row);
    ASSERT_TRUE(r);
    EXPECT_EQ(show(r->laps_complete), c.laps_complete);
    EXPECT_EQ(show(r->laps_led), c.laps_led);
    EXPECT_EQ(show(r->incidents), c.incidents);
    EXPECT_EQ(show(r->fastest_time), c.fastest_time);
    EXPECT_EQ(show(r->reason_out_id), c.reason_out_id);
  }
}

// The limit counts UTF-8 characters, not bytes: 200 é (400 bytes) become 128 é (256 bytes), and
// "a" plus 199 é becomes "a" plus 127 é. Blanks are not trimmed, and an empty text gives nullopt.
TEST(SessionValues, ReasonOutKeepsItsFirst128Characters) {
  const std::string e_acute = "\xC3\xA9";  // é: two bytes, one character
  const struct {
    const char* what;
    std::string yaml;
    std::optional<std::string> expected;
  } cases[] = {
      {"empty", "\"\"", std::nullopt},
      {"short", "Running", "Running"},
      {"blanks are kept", "\" out \"", " out "},
      {"200 two-byte characters", repeated(e_acute, 200), repeated(e_acute, 128)},
      {"exactly 128", repeated(e_acute, 128), repeated(e_acute, 128)},
      {"one ASCII, then two-byte", "a" + repeated(e_acute, 199), "a" + repeated(e_acute, 127)},
      {"200 ASCII", repeated("x", 200), repeated("x", 128)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = player_result("     Position: 1\n     ReasonOutStr: " + c.yaml + "\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reason_out, c.expected);
  }
}

// Only sessions with a row for DriverCarIdx 1 produce a result, in text order. Session 1 holds
// only car 0, session 2 has no ResultsPositions, and session 3's duplicate rows give one result.
// Each result carries its own session's number and phase, not the current session's.
TEST(SessionValues, ResultsListThePlayersRowOfEachSession) {
  const std::string row_of_1 = "   - CarIdx: 1\n     Position: 2\n";
  const std::string sessions = session(0, "   ResultsPositions:\n" + row_of_1, "Practice") +
                               session(1, "   ResultsPositions:\n   - CarIdx: 0\n     Position: 1\n") +
                               session(2) +
                               session(3, "   ResultsPositions:\n   - CarIdx: 1\n     Position: 5\n"
                                          "   - CarIdx: 1\n     Position: 6\n");
  // The player's CarIdx channel says 0: the result rows follow DriverCarIdx all the same.
  const auto f = frame_for(info("", sessions, " DriverCarIdx: 1\n"), 2);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->results.size(), 2u);
  EXPECT_EQ(f->results[0].session_num, 0);
  EXPECT_EQ(f->results[0].session_phase, SessionPhase::Practice);
  EXPECT_EQ(f->results[0].position, 2u);
  EXPECT_EQ(f->results[1].session_num, 3);
  EXPECT_EQ(f->results[1].session_phase, SessionPhase::Race);
  EXPECT_EQ(f->results[1].position, 5u) << "the first row of the car counts";
}

// Classes keep the order in which each ID first appears. The pace car (class 11 "Safety") and the
// spectator (class 99) are skipped, and later drivers of class 5 or 7 change nothing. An empty
// CarClassShortName falls back to CarScreenNameShort untrimmed. A CarClassEstLapTime of -1 and a
// missing color are empty. Entries are {name, color, estimated lap time, id}.
TEST(SessionValues, CarClassesFromTheFirstDriverOfEachClass) {
  const std::string drivers =
      driver(0, "   CarIsPaceCar: 1\n   CarClassID: 11\n   CarClassShortName: Safety\n") +
      driver(1, "   CarClassID: 7\n   CarClassShortName: ''\n   CarScreenNameShort: \" MX-5 \"\n") +
      driver(2, "   IsSpectator: 1\n   CarClassID: 99\n   CarClassShortName: Watch\n") +
      driver(3, "   CarClassID: 5\n   CarClassShortName: GT3\n   CarClassColor: 0xff0000\n"
                "   CarClassEstLapTime: 95.5\n") +
      driver(4, "   CarClassID: 5\n   CarClassShortName: Other\n   CarClassEstLapTime: 80\n") +
      driver(5, "   CarClassID: 7\n   CarClassShortName: Later\n   CarClassEstLapTime: 70\n") +
      driver(6, "   CarClassID: 11\n   CarClassShortName: Eleven\n   CarClassEstLapTime: -1\n");
  const auto f = frame_for(info("", session(0), " DriverCarIdx: 1\n Drivers:\n" + drivers));
  ASSERT_TRUE(f);
  const std::vector<CarClass> expected = {
      {" MX-5 ", std::nullopt, std::nullopt, 7},
      {"GT3", 0xFF0000u, 95.5f, 5},
      {"Eleven", std::nullopt, std::nullopt, 11},
  };
  EXPECT_EQ(f->car_classes, expected);
}

// car_name is CarScreenName as written unless it is empty or all blanks (including U+00A0), in
// which case the untrimmed short name is used. car_short_name is the short name trimmed, and is
// empty when nothing is left. The player car and the cars entry must agree.
TEST(SessionValues, PlayerCarNames) {
  const struct {
    const char* screen_name;
    const char* short_name;
    std::string car_name;
    std::optional<std::string> car_short_name;
  } cases[] = {
      {"Mazda MX-5 Cup", "MX-5", "Mazda MX-5 Cup", "MX-5"},
      {"\"   \"", "\" MX-5 \"", " MX-5 ", "MX-5"},
      {"\"\\u00a0 \"", "MX-5", "MX-5", "MX-5"},
      {"''", "''", "", std::nullopt},
      {"\" Mazda \"", "\"\\u00a0\\u3000\"", " Mazda ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen_name) + " / " + c.short_name);
    const std::string drivers = driver(0, std::string("   CarScreenName: ") + c.screen_name +
                                              "\n   CarScreenNameShort: " + c.short_name +
                                              "\n   CarPath: mx5 mx52016\n   CarID: 67\n");
    const auto f = frame_for(info("", session(0), " DriverCarIdx: 0\n Drivers:\n" + drivers));
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->player_car.has_value());
    EXPECT_EQ(f->player_car->car_name, c.car_name);
    EXPECT_EQ(f->player_car->car_short_name, c.car_short_name);
    EXPECT_EQ(f->player_car->car_path, "mx5 mx52016");
    EXPECT_EQ(f->player_car->car_id, 67);
    ASSERT_EQ(f->cars.size(), 1u);
    EXPECT_EQ(f->cars[0].car.car_name, c.car_name);
    EXPECT_EQ(f->cars[0].car.car_short_name, c.car_short_name);
  }
}

// Only DriverCarRedLine feeds the red line, and only when it is finite and above zero. Entries in
// cars never get one, not even the player's.
TEST(SessionValues, RedLineOnlyInThePlayersCar) {
  const struct {
    const char* red_line;  // nullptr: no key
    std::optional<float> expected;
  } cases[] = {
      {"7500", 7500.0f}, {"0", std::nullopt}, {"-1", std::nullopt}, {".inf", std::nullopt}, {".nan", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.red_line != nullptr ? c.red_line : "no key");
    std::string driver_info = " DriverCarIdx: 1\n";
    if (c.red_line != nullptr) driver_info += std::string(" DriverCarRedLine: ") + c.red_line + "\n";
    const auto f = frame_for(info("", session(0), driver_info + " Drivers:\n" + driver(0) + driver(1)));
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->player_car.has_value());
    EXPECT_EQ(f->player_car->red_line_rpm, c.expected);
    ASSERT_EQ(f->cars.size(), 2u);
    for (const CarEntry& e : f->cars) EXPECT_EQ(e.car.red_line_rpm, std::nullopt) << "car " << e.car_idx;
  }
}

// Only the first Drivers record whose CarIdx equals DriverCarIdx is used. If it is a spectator, a
// later non-spectator record for the same car does not give a player car.
TEST(SessionValues, PlayerCarNeedsANonSpectatorRecord) {
  const struct {
    const char* what;
    std::string driver_info;
    bool player_car;
  } cases[] = {
      {"the player's record", " DriverCarIdx: 1\n Drivers:\n" + driver(0) + driver(1), true},
      {"a spectator", " DriverCarIdx: 1\n Drivers:\n" + driver(0) + driver(1, "   IsSpectator: 1\n"), false},
      {"no record for DriverCarIdx", " DriverCarIdx: 5\n Drivers:\n" + driver(0) + driver(1), false},
      {"the first record of the car decides",
       " DriverCarIdx: 1\n Drivers:\n" + driver(1, "   IsSpectator: 1\n") + driver(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = frame_for(info("", session(0), c.driver_info));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->player_car.has_value(), c.player_car);
  }
}

// SeasonID must be above 0, the year must be 2000 to 9999, and the quarter 1 to 4. RaceWeek may be
// 0 and defaults to 0 when missing, but it is kept only with a valid SeasonID: in the 4th and 5th
// rows a RaceWeek of 2 or 5 is still dropped.
TEST(SessionValues, SeasonFields) {
  const struct {
    const char* weekend;
    std::string season_id, season_year, season_quarter, race_week;
  } cases[] = {
      {" SeasonID: 3\n SeasonYear: 1999\n SeasonQuarter: 0\n RaceWeek: 2\n", "3", "-", "-", "2"},
      {" SeasonID: 3\n SeasonYear: 2000\n SeasonQuarter: 1\n RaceWeek: 0\n", "3", "2000", "1", "0"},
      {" SeasonID: 3\n SeasonYear: 9999\n SeasonQuarter: 4\n RaceWeek: -1\n", "3", "9999", "4", "-"},
      {" SeasonID: 0\n SeasonYear: 10000\n SeasonQuarter: 5\n RaceWeek: 2\n", "-", "-", "-", "-"},
      {" SeasonID: -1\n RaceWeek: 5\n", "-", "-", "-", "-"},
      {" SeasonID: 1\n", "1", "-", "-", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weekend);
    const auto f = frame_for(info(c.weekend, session(0), " DriverCarIdx: 0\n"));
    ASSERT_TRUE(f);
    EXPECT_EQ(show(f->season_id), c.season_id);
    EXPECT_EQ(show(f->season_year), c.season_year);
    EXPECT_EQ(show(f->season_quarter), c.season_quarter);
    EXPECT_EQ(show(f->race_week), c.race_week);
  }
}

// A positive DriverUserID wins. Otherwise the UserID of the first record for DriverCarIdx is used,
// if it is positive, and a spectator's record counts here. IRating comes from that record only
// when above 1, as 1 and 0 give "-". With no record there is no iRating.
TEST(SessionValues, UserIdAndIRatingOfThePlayer) {
  const struct {
    const char* what;
    std::string driver_info;
    std::string user_id, irating;
  } cases[] = {
      {"DriverUserID first", " DriverUserID: 12\n DriverCarIdx: 1\n Drivers:\n" +
                                 driver(1, "   UserID: 555\n   IRating: 1500\n"),
       "12", "1500"},
      {"the record's UserID when DriverUserID is 0",
       " DriverUserID: 0\n DriverCarIdx: 1\n Drivers:\n" + driver(0, "   UserID: 444\n") +
           driver(1, "   UserID: 555\n   IRating: 2\n"),
       "555", "2"},
      {"the record's UserID when DriverUserID is negative",
       " DriverUserID: -3\n DriverCarIdx: 1\n Drivers:\n" + driver(1, "   UserID: 555\n   IRating: 1\n"), "555",
       "-"},
      {"both 0", " DriverCarIdx: 1\n Drivers:\n" + driver(1, "   UserID: 0\n   IRating: 0\n"), "-", "-"},
      {"a spectator's record counts",
       " DriverCarIdx: 1\n Drivers:\n" + driver(1, "   IsSpectator: 1\n   UserID: 555\n   IRating: 900\n"), "555",
       "900"},
      {"no record", " DriverCarIdx: 7\n Drivers:\n" + driver(1, "   UserID: 555\n   IRating: 900\n"), "-", "-"},
      {"no record, DriverUserID", " DriverUserID: 12\n DriverCarIdx: 7\n Drivers:\n" + driver(1, "   UserID: 555\n"),
       "12", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = frame_for(info("", session(0), c.driver_info));
    ASSERT_TRUE(f);
    EXPECT_EQ(show(f->user_id), c.user_id);
    EXPECT_EQ(show(f->player_irating), c.irating);
  }
}

// Any nonzero Official, even -1, counts as official. A single CarIsAI driver clears the flag,
// whether that driver is a spectator or the pace car.
TEST(SessionValues, OfficialWithoutAi) {
  const struct {
    const char* what;
    int official;
    std::string drivers;
    bool expected;
  } cases[] = {
      {"official, no AI", 1, driver(0) + driver(1), true},
      {"unofficial", 0, driver(0) + driver(1), false},
      {"an AI driver", 1, driver(0) + driver(1, "   CarIsAI: 1\n"), false},
      {"an AI spectator", 1, driver(0) + driver(1, "   IsSpectator: 1\n   CarIsAI: 1\n"), false},
      {"an AI pace car", 1, driver(0) + driver(1, "   CarIsPaceCar: 1\n   CarIsAI: 1\n"), false},
      {"a negative Official", -1, driver(0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = frame_for(info(" Official: " + std::to_string(c.official) + "\n", session(0),
                                  " DriverCarIdx: 0\n Drivers:\n" + c.drivers));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->official_no_ai, c.expected);
  }
}

// "5.79 km" becomes 5790 metres. SessionID 0 is treated as absent, while SubSessionID 9 and
// IncidentLimit are kept. Sector starts are copied without range checks (1.5 stays), and camera
// groups keep text order, with a missing IsScenic read as false.
TEST(SessionValues, WeekendFieldsAreCopied) {
  const std::string weekend =
      " TrackName: monza full\n TrackID: 239\n TrackLength: 5.79 km\n TrackDisplayName: Monza\n"
      " TrackConfigName: ''\n SessionID: 0\n SubSessionID: 9\n SimMode: REPLAY\n"
      " WeekendOptions:\n  IncidentLimit: 17\n";
  const std::string text = info(weekend, session(0), " DriverCarIdx: 0\n") +
                           "SplitTimeInfo:\n Sectors:\n - SectorNum: 0\n   SectorStartPct: 0\n"
                           " - SectorNum: 1\n   SectorStartPct: 1.5\n"
                           "CameraInfo:\n Groups:\n - GroupNum: 10\n   GroupName: Scenic\n   IsScenic: true\n"
                           " - GroupNum: 2\n   GroupName: Nose\n";
  const auto f = frame_for(text);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->track_name, "monza full");
  EXPECT_EQ(f->track_display_name, "Monza");
  EXPECT_EQ(f->track_config_name, "");
  EXPECT_EQ(f->track_id, 239);
  EXPECT_EQ(f->track_length_m, 5790.0f);
  EXPECT_EQ(f->session_id, std::nullopt);
  EXPECT_EQ(f->subsession_id, 9u);
  EXPECT_TRUE(f->is_replay);
  EXPECT_EQ(f->incident_limit, 17);
  EXPECT_EQ(f->sector_starts, (std::vector<float>{0.0f, 1.5f}));
  EXPECT_EQ(f->camera_groups, (std::vector<CameraGroup>{{10, "Scenic", true}, {2, "Nose", false}}));

  // Without these keys the length is empty, the lists are empty and is_replay is false.
  const auto bare = frame_for(info("", session(0), " DriverCarIdx: 0\n"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->track_length_m, std::nullopt);
  EXPECT_TRUE(bare->sector_starts.empty());
  EXPECT_TRUE(bare->camera_groups.empty());
  EXPECT_FALSE(bare->is_replay);
}

// Quoted and zero-padded texts such as 'Doe, J' and 007 are kept as written. An empty FlairName,
// LicString or TeamName, or "-none-" as flair, gives nullopt. IRating 1 is dropped like in the
// player's case, while 2 is kept.
TEST(SessionValues, CarEntryTextsFromTheDriverRecord) {
  const std::string drivers =
      driver(0, "   UserID: 1234\n   AbbrevName: 'Doe, J'\n   Initials: JD\n   CarNumber: 007\n"
                "   FlairName: Italy\n   LicString: A 4.99\n   TeamName: Team Doe\n   IRating: 2\n"
                "   CarIsAI: 1\n   CarClassID: 5\n") +
      driver(1, "   UserID: -1\n   FlairName: -none-\n   LicString: ''\n   TeamName: ''\n   IRating: 1\n"
                "   CarIsPaceCar: 1\n") +
      driver(2, "   FlairName: ''\n");
  const auto f = frame_for(info("", session(0), " DriverCarIdx: 0\n Drivers:\n" + drivers));
  ASSERT_TRUE(f);
  ASSERT_EQ(f->cars.size(), 3u);
  const CarEntry& a = f->cars[0];
  EXPECT_EQ(a.user_name, "Driver 0");
  EXPECT_EQ(a.user_id, 1234);
  EXPECT_EQ(a.abbrev_name, "Doe, J");
  EXPECT_EQ(a.initials, "JD");
  EXPECT_EQ(a.car_number, "007");
  EXPECT_EQ(a.flair_name, "Italy");
  EXPECT_EQ(a.lic_string, "A 4.99");
  EXPECT_EQ(a.team_name, "Team Doe");
  EXPECT_EQ(a.irating, 2);
  EXPECT_TRUE(a.is_ai);
  EXPECT_FALSE(a.is_pace_car);
  EXPECT_EQ(a.car_class_id, 5);
  const CarEntry& b = f->cars[1];
  EXPECT_EQ(b.user_id, -1) << "copied unchecked";
  EXPECT_EQ(b.flair_name, std::nullopt);
  EXPECT_EQ(b.lic_string, std::nullopt);
  EXPECT_EQ(b.team_name, std::nullopt);
  EXPECT_EQ(b.irating, std::nullopt);
  EXPECT_FALSE(b.is_ai);
  EXPECT_TRUE(b.is_pace_car);
  EXPECT_EQ(f->cars[2].flair_name, std::nullopt);
}

// The result is the longest byte prefix with at most max_chars UTF-8 characters, so two-, three-
// and four-byte characters are never cut apart. max_chars 0 gives an empty text even for a
// multi-byte character.
TEST(SessionValues, FirstChars) {
  const struct {
    std::string_view text;
    size_t max_chars;
    std::string_view expected;
  } cases[] = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 5, "abc"},
      {"a\xC3\xA9" "b", 2, "a\xC3\xA9"},                                // é: two bytes
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, "\xE6\x97\xA5\xE6\x9C\xAC"},  // three-byte characters
      {"\xF0\x9F\x8F\x81x", 1, "\xF0\x9F\x8F\x81"},                     // a four-byte character
      {"\xC3\xA9", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(first_chars(c.text, c.max_chars), c.expected) << c.text << " " << c.max_chars;
}

}  // namespace
}  // namespace revaz::sim
