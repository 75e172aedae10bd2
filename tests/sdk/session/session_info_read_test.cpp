// Session-info texts to records: defaults and nulls, scalar conversion by field type, repeated
// keys, the integer-or-text values of the incident limit and the colours, and failures.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "sdk/session/session_info.h"

namespace revaz::sdk {
namespace {

// The parsed document, or the message of its failure.
std::variant<SessionInfo, std::string> parse(const std::string& text) {
  // Every failure must be of the YAML kind; on success the record is moved out of the result.
  auto parsed = parse_session_info(text);
  if (!parsed) {
    EXPECT_EQ(parsed.error().kind, SdkError::Kind::Yaml);
    return parsed.error().message();
  }
  return std::move(*parsed);
}

// On failure the test is marked failed without stopping and a default SessionInfo is returned, so
// later expectations run against defaults instead of crashing.
SessionInfo parse_ok(const std::string& text) {
  auto result = parse(text);
  if (auto* message = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << text << "\n-> " << *message;
    return {};
  }
  return std::get<SessionInfo>(std::move(result));
}

// The message, without the place (" at line ..."), or "ok".
std::string failure(const std::string& text) {
  const auto result = parse(text);
  const auto* message = std::get_if<std::string>(&result);
  if (!message) return "ok";
  // When the marker is absent, find returns npos and substr keeps the whole message.
  return message->substr(0, message->find(" at line "));
}

const std::string kPrefix = "invalid session info YAML: ";

// Each pass gives all five top-level records the same value: an empty map, a null spelt three
// ways, or nothing at all. Every record must then keep its defaults.
TEST(SessionInfoRead, RecordsGivenNullOrEmptyTakeTheirDefaults) {
  for (const char* value : {" {}", " ~", "", " NULL", " null"}) {
    const std::string text = std::string("WeekendInfo:") + value + "\nSessionInfo:" + value + "\nDriverInfo:" + value +
                             "\nSplitTimeInfo:" + value + "\nCameraInfo:" + value + "\n";
    const SessionInfo info = parse_ok(text);
    EXPECT_EQ(info.WeekendInfo.TrackName, "") << value;
    EXPECT_FALSE(info.WeekendInfo.WeekendOptions.IncidentLimit.has_value());
    EXPECT_TRUE(info.SessionInfo.Sessions.empty());
    EXPECT_TRUE(info.DriverInfo.Drivers.empty());
    EXPECT_FALSE(info.DriverInfo.DriverPitTrkPct.has_value());
    EXPECT_TRUE(info.SplitTimeInfo.Sectors.empty());
    EXPECT_TRUE(info.CameraInfo.Groups.empty());
  }
  // A null document, a bare start marker, or only unknown top-level keys must each yield a default
  // SessionInfo.
  for (const char* text : {"~\n", "---\n", "Other: 1\n"}) EXPECT_TRUE(parse_ok(text).DriverInfo.Drivers.empty()) << text;
}

// The third session entry is a bare dash, which reads as a null entry and still yields a default
// Session, so three sessions are expected.
TEST(SessionInfoRead, ListsGivenNullOrEmptyAreEmpty) {
  const SessionInfo info = parse_ok(
      "SessionInfo:\n Sessions:\n - ResultsPositions:\n - ResultsPositions: []\n -\n"
      "SplitTimeInfo:\n Sectors: []\nCameraInfo:\n Groups:\nDriverInfo:\n Drivers: ~\n");
  ASSERT_EQ(info.SessionInfo.Sessions.size(), 3u);
  for (const Session& s : info.SessionInfo.Sessions) {
    EXPECT_TRUE(s.ResultsPositions.empty());
    EXPECT_EQ(s.SessionLaps, "");
    EXPECT_FALSE(s.SessionTrackRubberState.has_value());
    EXPECT_FALSE(s.ResultsNumCautionFlags.has_value());
  }
  EXPECT_TRUE(info.SplitTimeInfo.Sectors.empty());
  EXPECT_TRUE(info.CameraInfo.Groups.empty());
  EXPECT_TRUE(info.DriverInfo.Drivers.empty());
}

// Keys match case-sensitively, so trackname and TRACKID are skipped and TrackID keeps 0. Unknown
// keys are skipped whole, however deep their values nest. Null list entries become default
// records, as ResultsPositions[1] and Groups[2] show.
TEST(SessionInfoRead, OnlyTheGivenKeysChangeARecord) {
  const SessionInfo info = parse_ok(
      "WeekendInfo:\n TrackName: only\n trackname: skipped\n TRACKID: 5\n Unknown: {a: [1, {b: [[{c: d}]]}]}\n"
      "SessionInfo:\n Sessions:\n - SessionNum: 2\n   ResultsPositions:\n   - CarIdx: 7\n   - ~\n"
      "CameraInfo:\n Groups:\n - GroupName: Scenic\n - IsScenic: true\n - ~\n"
      "SplitTimeInfo:\n Sectors:\n - SectorStartPct: 0.5\n - SectorNum: 3\n");
  const WeekendInfo& w = info.WeekendInfo;
  EXPECT_EQ(w.TrackName, "only");
  EXPECT_EQ(w.TrackID, 0);
  EXPECT_EQ(w.TrackCity, "");
  EXPECT_FALSE(w.TrackPitSpeedLimit.has_value());
  EXPECT_FALSE(w.SeasonYear.has_value());
  const Session& s = info.SessionInfo.Sessions.at(0);
  EXPECT_EQ(s.SessionNum, 2);
  ASSERT_EQ(s.ResultsPositions.size(), 2u);
  EXPECT_EQ(s.ResultsPositions[0].CarIdx, 7);
  EXPECT_EQ(s.ResultsPositions[0].Position, 0);
  EXPECT_EQ(s.ResultsPositions[0].FastestTime, 0.0f);
  EXPECT_FALSE(s.ResultsPositions[0].StartingPosition.has_value());
  EXPECT_EQ(s.ResultsPositions[1].CarIdx, 0);
  const auto& g = info.CameraInfo.Groups;
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].GroupName, "Scenic");
  EXPECT_FALSE(g[0].IsScenic);
  EXPECT_EQ(g[1].GroupName, "");
  EXPECT_TRUE(g[1].IsScenic);
  EXPECT_EQ(g[2].GroupNum, 0);
  const auto& sectors = info.SplitTimeInfo.Sectors;
  ASSERT_EQ(sectors.size(), 2u);
  EXPECT_EQ(sectors[0].SectorStartPct, 0.5f);
  EXPECT_EQ(sectors[1].SectorNum, 3);
  EXPECT_EQ(sectors[1].SectorStartPct, 0.0f);
}

// One field of each kind given one value: the read value as text, or the failure.
struct FieldCase {
  const char* value;  // written after "Key: " on the field's line
  const char* expected;
};

// Builds a one-field WeekendInfo document, so cases differ only in the value text.
std::string weekend(const std::string& key, const std::string& value) {
  return "WeekendInfo:\n " + key + ": " + value + "\n";
}

// Plain, quoted (inner spaces trimmed), signed, 0x, 0o, 0b, single-underscore and !!int forms all
// read as 17. A leading zero, a fraction, a double underscore, null, a value past INT32_MAX, a
// !!str tag and collections all fail.
TEST(SessionInfoRead, IntegerFields) {
  const FieldCase cases[] = {
      {"17", "17"},           {"'17'", "17"},        {"' 17 '", "17"},      {"\"17\"", "17"},
      {"+17", "17"},          {"0x11", "17"},        {"0o21", "17"},        {"0b10001", "17"},
      {"1_7", "17"},          {"-3", "-3"},          {"!!int 17", "17"},    {"2147483647", "2147483647"},
      {"017", "WeekendInfo.TrackID: invalid type: string \"017\", expected i32"},
      {"17.0", "WeekendInfo.TrackID: invalid type: string \"17.0\", expected i32"},
      {"1__7", "WeekendInfo.TrackID: invalid type: string \"1__7\", expected i32"},
      {"", "WeekendInfo.TrackID: invalid type: null, expected i32"},
      {"~", "WeekendInfo.TrackID: invalid type: null, expected i32"},
      {"2147483648", "WeekendInfo.TrackID: invalid value: integer `2147483648`, expected i32"},
      {"!!str 17", "WeekendInfo.TrackID: invalid type: value tagged tag:yaml.org,2002:str string \"17\", expected i32"},
      {"[17]", "WeekendInfo.TrackID: invalid type: sequence, expected i32"},
      {"{a: 1}", "WeekendInfo.TrackID: invalid type: map, expected i32"},
  };
  for (const auto& c : cases) {
    const auto result = parse(weekend("TrackID", c.value));
    if (const auto* info = std::get_if<SessionInfo>(&result)) {
      // Success is compared as text, so one table can hold both decoded numbers and error
      // messages.
      EXPECT_EQ(std::to_string(info->WeekendInfo.TrackID), c.expected) << c.value;
    } else {
      // The failing case is parsed again through failure, so the place suffix is stripped before
      // comparison.
      EXPECT_EQ(failure(weekend("TrackID", c.value)), kPrefix + c.expected) << c.value;
    }
  }
  // 64-bit and unsigned fields.
  const SessionInfo info = parse_ok(
      "DriverInfo:\n DriverUserID: 9223372036854775807\n Drivers:\n - UserID: -9223372036854775808\n"
      "SessionInfo:\n Sessions:\n - ResultsNumCautionFlags: 4294967295\n - ResultsNumCautionFlags: 0\n");
  EXPECT_EQ(info.DriverInfo.DriverUserID, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(info.DriverInfo.Drivers.at(0).UserID, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(info.SessionInfo.Sessions.at(0).ResultsNumCautionFlags, 4294967295u);
  EXPECT_EQ(info.SessionInfo.Sessions.at(1).ResultsNumCautionFlags, 0u);
  for (const char* value : {"-1", "-0", "4294967296", "1.5", "many"}) {
    EXPECT_NE(failure("SessionInfo:\n Sessions:\n - ResultsNumCautionFlags: " + std::string(value) + "\n"), "ok") << value;
  }
}

// Float fields take YAML's .inf and .nan spellings, quoted numbers and the !!float tag. An
// underflow such as 1e-50 rounds to 0, but 1e39, past the f32 range, fails instead of turning
// infinite.
TEST(SessionInfoRead, FloatFields) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* value;
    float expected;
  };
  const Case ok[] = {{"17", 17.0f}, {"7820.000", 7820.0f}, {"'0.5'", 0.5f}, {".INF", inf}, {"-.inf", -inf},
                     {"-1", -1.0f}, {"1e-50", 0.0f},       {"!!float 2", 2.0f}};
  for (const auto& c : ok) {
    const SessionInfo info = parse_ok("DriverInfo:\n DriverCarRedLine: " + std::string(c.value) + "\n");
    EXPECT_EQ(info.DriverInfo.DriverCarRedLine, c.expected) << c.value;
  }
  // NaN gets its own check because it never compares equal.
  EXPECT_TRUE(std::isnan(parse_ok("DriverInfo:\n DriverCarRedLine: .NaN\n").DriverInfo.DriverCarRedLine));
  // Lowercase inf and nan are not float spellings here, so they read as text and fail as strings.
  // An !!int tag is refused for a float field.
  const FieldCase failing[] = {
      {"1e39", "DriverInfo.DriverCarRedLine: invalid value: floating point `1e39`, expected f32"},
      {"inf", "DriverInfo.DriverCarRedLine: invalid type: string \"inf\", expected f32"},
      {"nan", "DriverInfo.DriverCarRedLine: invalid type: string \"nan\", expected f32"},
      {"7000 rpm", "DriverInfo.DriverCarRedLine: invalid type: string \"7000 rpm\", expected f32"},
      {"", "DriverInfo.DriverCarRedLine: invalid type: null, expected f32"},
      {"{}", "DriverInfo.DriverCarRedLine: invalid type: map, expected f32"},
      {"!!int 2", "DriverInfo.DriverCarRedLine: invalid type: value tagged tag:yaml.org,2002:int string \"2\", expected f32"},
  };
  for (const auto& c : failing) {
    EXPECT_EQ(failure("DriverInfo:\n DriverCarRedLine: " + std::string(c.value) + "\n"), kPrefix + c.expected) << c.value;
  }
  // An optional float: null is absent, a number present whatever its range.
  EXPECT_FALSE(parse_ok("DriverInfo:\n DriverPitTrkPct:\n").DriverInfo.DriverPitTrkPct.has_value());
  EXPECT_EQ(parse_ok("DriverInfo:\n DriverPitTrkPct: 1.5\n").DriverInfo.DriverPitTrkPct, 1.5f);
  EXPECT_EQ(parse_ok("DriverInfo:\n DriverPitTrkPct: -1\n").DriverInfo.DriverPitTrkPct, -1.0f);
}

// Booleans accept the YAML 1.1 words in several letter cases, quoted or tagged, but not the digit
// 1.
TEST(SessionInfoRead, BooleanAndTextFields) {
  const auto group = [](const std::string& key, const std::string& value) {
    return "CameraInfo:\n Groups:\n - " + key + ": " + value + "\n";
  };
  for (const char* value : {"true", "True", "yes", "ON", "y", "'yes'", "!!bool on"}) {
    EXPECT_TRUE(parse_ok(group("IsScenic", value)).CameraInfo.Groups.at(0).IsScenic) << value;
  }
  for (const char* value : {"false", "no", "Off", "N"}) {
    EXPECT_FALSE(parse_ok(group("IsScenic", value)).CameraInfo.Groups.at(0).IsScenic) << value;
  }
  EXPECT_EQ(failure(group("IsScenic", "1")),
            kPrefix + "CameraInfo.Groups[0].IsScenic: invalid type: string \"1\", expected a boolean");
  EXPECT_EQ(failure(group("IsScenic", "")),
            kPrefix + "CameraInfo.Groups[0].IsScenic: invalid type: null, expected a boolean");

  struct TextCase {
    const char* value;
    const char* text;
  };
  // Text fields keep plain scalars verbatim, including numbers, yes and 0xff. Quotes make ~ text,
  // double quotes process escapes, a literal block keeps its final newline, and inner double
  // spaces survive.
  const TextCase texts[] = {{"17", "17"},      {"yes", "yes"},  {"0xff", "0xff"},         {"''", ""},
                            {"'~'", "~"},      {"\"a\\tb\"", "a\tb"}, {"!!str 5", "5"}, {"|\n     x", "x\n"},
                            {"a  b", "a  b"}};
  for (const auto& c : texts) EXPECT_EQ(parse_ok(group("GroupName", c.value)).CameraInfo.Groups.at(0).GroupName, c.text) << c.value;
  // A text field has no null: empty, ~, null and a !!null tag all fail.
  for (const char* value : {"", "~", "null", "!!null x"}) {
    EXPECT_EQ(failure(group("GroupName", value)),
              kPrefix + "CameraInfo.Groups[0].GroupName: invalid type: null, expected a string") << value;
  }
  EXPECT_EQ(failure(group("GroupName", "!!int 5")),
            kPrefix + "CameraInfo.Groups[0].GroupName: invalid type: value tagged tag:yaml.org,2002:int string \"5\", expected a string");
  EXPECT_EQ(failure(group("GroupName", "[a]")),
            kPrefix + "CameraInfo.Groups[0].GroupName: invalid type: sequence, expected a string");
}

// Optional fields read an empty value or ~ as absent, while '' is a present empty text. Values are
// not range-checked, so SeasonQuarter 9 is kept.
TEST(SessionInfoRead, OptionalFields) {
  const SessionInfo absent = parse_ok(
      "WeekendInfo:\n TrackPitSpeedLimit:\n SeasonYear: ~\n SeasonQuarter:\n"
      "SessionInfo:\n Sessions:\n - SessionTrackRubberState:\n   ResultsNumCautionFlags: ~\n"
      "   ResultsPositions:\n   - StartingPosition:\n");
  EXPECT_FALSE(absent.WeekendInfo.TrackPitSpeedLimit.has_value());
  EXPECT_FALSE(absent.WeekendInfo.SeasonYear.has_value());
  EXPECT_FALSE(absent.WeekendInfo.SeasonQuarter.has_value());
  const Session& s = absent.SessionInfo.Sessions.at(0);
  EXPECT_FALSE(s.SessionTrackRubberState.has_value());
  EXPECT_FALSE(s.ResultsNumCautionFlags.has_value());
  EXPECT_FALSE(s.ResultsPositions.at(0).StartingPosition.has_value());

  const SessionInfo present = parse_ok(
      "WeekendInfo:\n TrackPitSpeedLimit: 72.00 kph\n SeasonYear: 2024\n SeasonQuarter: 9\n"
      "SessionInfo:\n Sessions:\n - SessionTrackRubberState: ''\n"
      "   ResultsPositions:\n   - ClassStartingPosition: 4\n");
  EXPECT_EQ(present.WeekendInfo.TrackPitSpeedLimit, "72.00 kph");
  EXPECT_EQ(present.WeekendInfo.SeasonYear, 2024);
  EXPECT_EQ(present.WeekendInfo.SeasonQuarter, 9);
  EXPECT_EQ(present.SessionInfo.Sessions.at(0).SessionTrackRubberState, "");
  EXPECT_EQ(present.SessionInfo.Sessions.at(0).ResultsPositions.at(0).ClassStartingPosition, 4);

  // Being optional does not relax type checks, and a non-optional field such as LeagueID still
  // refuses an empty value.
  EXPECT_NE(failure(weekend("SeasonYear", "soon")), "ok");
  EXPECT_NE(failure(weekend("LeagueID", "")), "ok");
  EXPECT_NE(failure("SessionInfo:\n Sessions:\n - SessionTrackRubberState: [a]\n"), "ok");
}

// Duplicate keys are caught at the YAML layer before any record is filled. This holds in known,
// unknown and deeply skipped maps, in flow maps, and at the top level. Quoting one of the two
// spellings does not hide the repeat.
TEST(SessionInfoRead, RepeatedKeysFail) {
  const FieldCase cases[] = {
      {"WeekendInfo:\n TrackName: a\n TrackName: b\n", "duplicate entry with key \"TrackName\""},
      {"WeekendInfo:\n TrackName: a\n 'TrackName': b\n", "duplicate entry with key \"TrackName\""},
      {"WeekendInfo:\n Unknown: 1\n Unknown: 2\n", "duplicate entry with key \"Unknown\""},
      {"WeekendInfo:\n Skipped:\n  Deeper: {a: 1, a: 2}\n", "duplicate entry with key \"a\""},
      {"WeekendInfo: {TrackID: 1, TrackID: 1}\n", "duplicate entry with key \"TrackID\""},
      {"WeekendInfo:\n WeekendOptions:\n  IncidentLimit: 1\n  IncidentLimit: 1\n", "duplicate entry with key \"IncidentLimit\""},
      {"WeekendInfo: {}\nWeekendInfo: {}\n", "duplicate entry with key \"WeekendInfo\""},
      {"SessionInfo:\n Sessions:\n - SessionTrackRubberState:\n   SessionTrackRubberState: x\n",
       "duplicate entry with key \"SessionTrackRubberState\""},
      // Kept apart by an explicit tag, the two keys reach the record, which refuses the second.
      {"WeekendInfo:\n TrackName: a\n !!str TrackName: b\n", "WeekendInfo: duplicate field `TrackName`"},
      {"DriverInfo:\n Drivers:\n - CarIdx: 1\n   !!str CarIdx: 1\n", "DriverInfo.Drivers[0]: duplicate field `CarIdx`"},
      {"CameraInfo:\n Groups: []\n !!str Groups: []\n", "CameraInfo: duplicate field `Groups`"},
      {"SplitTimeInfo:\n Sectors:\n - SectorNum: 1\n   !!str SectorNum: 1\n", "SplitTimeInfo.Sectors[0]: duplicate field `SectorNum`"},
      // The same key in different entries of a list is no repeat.
      {"DriverInfo:\n Drivers:\n - CarIdx: 1\n - CarIdx: 1\n", "ok"},
  };
  for (const auto& c : cases) {
    // The word ok stands for a successful parse, matching what failure returns.
    const std::string expected = std::string(c.expected) == "ok" ? "ok" : kPrefix + c.expected;
    EXPECT_EQ(failure(c.value), expected) << c.value;
  }
}

// Record keys must be text: null keys and tagged non-text keys fail, while plain 5 and true are
// taken as text and skipped. Shape errors name the full path, with list indexes such as
// Drivers[2].
TEST(SessionInfoRead, KeysAndShapes) {
  const FieldCase cases[] = {
      {"WeekendInfo: {~: 1}\n", "WeekendInfo: invalid type: null, expected a field name of struct WeekendInfo"},
      {"WeekendInfo:\n ?\n : 1\n", "WeekendInfo: invalid type: null, expected a field name of struct WeekendInfo"},
      {"WeekendInfo: {!!int 5: 1}\n",
       "WeekendInfo: invalid type: value tagged tag:yaml.org,2002:int string \"5\", expected a field name of struct WeekendInfo"},
      {"WeekendInfo: {5: 1, true: 2}\n", "ok"},  // plain keys are read as text and skipped
      {"WeekendInfo: [1]\n", "WeekendInfo: invalid type: sequence, expected struct WeekendInfo"},
      {"WeekendInfo: 5\n", "WeekendInfo: invalid type: string \"5\", expected struct WeekendInfo"},
      {"WeekendInfo: ''\n", "WeekendInfo: invalid type: string \"\", expected struct WeekendInfo"},
      {"[1]\n", "invalid type: sequence, expected struct SessionInfo"},
      {"SessionInfo: {Sessions: 5}\n", "SessionInfo.Sessions: invalid type: string \"5\", expected a sequence"},
      {"SessionInfo: {Sessions: [5]}\n", "SessionInfo.Sessions[0]: invalid type: string \"5\", expected struct Session"},
      {"SessionInfo: {Sessions: [{ResultsPositions: [[]]}]}\n",
       "SessionInfo.Sessions[0].ResultsPositions[0]: invalid type: sequence, expected struct ResultPosition"},
      {"DriverInfo: {Drivers: {CarIdx: 1}}\n", "DriverInfo.Drivers: invalid type: map, expected a sequence"},
      {"DriverInfo: {Drivers: [x]}\n", "DriverInfo.Drivers[0]: invalid type: string \"x\", expected struct Driver"},
      {"SplitTimeInfo: {Sectors: [[]]}\n", "SplitTimeInfo.Sectors[0]: invalid type: sequence, expected struct Sector"},
      {"CameraInfo: {Groups: [1]}\n", "CameraInfo.Groups[0]: invalid type: string \"1\", expected struct CameraGroup"},
      {"WeekendInfo: {WeekendOptions: []}\n", "WeekendInfo.WeekendOptions: invalid type: sequence, expected struct WeekendOptions"},
      {"DriverInfo:\n Drivers:\n - CarIdx: 0\n - CarIdx: 1\n - CarIdx: x\n",
       "DriverInfo.Drivers[2].CarIdx: invalid type: string \"x\", expected i32"},
  };
  for (const auto& c : cases) {
    const std::string expected = std::string(c.expected) == "ok" ? "ok" : kPrefix + c.expected;
    EXPECT_EQ(failure(c.value), expected) << c.value;
  }
}

// Plain integers from 0 to INT32_MAX are kept, other integers in the signed 64-bit range give
// nullopt, and larger ones fail. Texts are trimmed and read as decimal with an optional sign and
// leading zeros, so '007' is 7 and '-0' is 0. Negative, fractional, out-of-range or mixed texts
// give nullopt. Hex and underscores work only in plain YAML integers.
TEST(SessionInfoRead, IncidentLimit) {
  const auto limit = [](const std::string& value) {
    return "WeekendInfo:\n WeekendOptions:\n  IncidentLimit: " + value + "\n";
  };
  struct Case {
    const char* value;
    std::optional<int32_t> limit;
  };
  const Case cases[] = {
      {"25", 25},           {"'25'", 25},         {"0", 0},             {"2147483647", 2147483647},
      {"2147483648", {}},   {"-1", {}},           {"-9223372036854775808", {}},
      {"0x10", 16},         {"'0x10'", {}},       {"1_0", 10},          {"'1_0'", {}},
      {"!!int 0x10", 16},   {"!!str 25", 25},     {"unlimited", {}},    {"", {}},
      {"~", {}},            {"'  7\t'", 7},       {"'+7'", 7},          {"'007'", 7},
      {"'-0'", 0},          {"'-00'", 0},         {"'-5'", {}},         {"'+'", {}},
      {"'-'", {}},          {"'- 5'", {}},        {"'1 2'", {}},        {"'7a'", {}},
      {"'7.0'", {}},        {"'   '", {}},        {"''", {}},           {"'2147483648'", {}},
      {"'99999999999999999999'", {}},             {"\"\\u3000 7\\u00a0\"", 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_ok(limit(c.value)).WeekendInfo.WeekendOptions.IncidentLimit, c.limit) << c.value;
  }
  // Booleans, floats, collections and integers past the 64-bit range match neither the integer
  // form nor the text form, so the whole document fails.
  for (const char* value : {"yes", "True", "2.5", "1e3", ".inf", "[1]", "{a: 1}", "9223372036854775808", "!!float 1"}) {
    EXPECT_EQ(failure(limit(value)),
              kPrefix + "WeekendInfo.WeekendOptions.IncidentLimit: data did not match any variant of untagged enum Raw")
        << value;
  }
}

// Plain integers up to 4294967295 keep their low 24 bits, so 16777216 (0x1000000) gives 0. Plain
// 12 is decimal, but quoted '12' is hex 0x12. Texts are trimmed, may start with one plus and then
// any run of 0x prefixes followed by any run of # prefixes, and must fit 32 bits before the same
// mask. So '1ffffff' gives 0xFFFFFF, while a nine-digit value gives nullopt.
TEST(SessionInfoRead, Colors) {
  const auto color = [](const std::string& value) {
    return "DriverInfo:\n Drivers:\n - CarClassColor: " + value + "\n   LicColor: " + value + "\n";
  };
  struct Case {
    const char* value;
    std::optional<uint32_t> color;
  };
  const Case cases[] = {
      {"0xffffff", 0xFFFFFF},      {"0x1f", 0x1F},           {"0x0153db", 0x0153DB},   {"16777216", 0},
      {"4294967295", 0xFFFFFF},    {"12", 12},               {"'12'", 0x12},           {"'#ff'", 0xFF},
      {"' 0x0x1f '", 0x1F},        {"'0x#10'", 0x10},        {"'##10'", 0x10},         {"'+ff'", 0xFF},
      {"'00ffffffff'", 0xFFFFFF},  {"'1ffffff'", 0xFFFFFF},  {"0xundefined", {}},      {"''", {}},
      {"'+'", {}},                 {"'-'", {}},              {"'-ff'", {}},            {"'#0x10'", {}},
      {"'0X10'", {}},              {"'0x ff'", {}},          {"'1ffffffff'", {}},      {"red", {}},
      {"#10", {}},                 {"", {}},                 {"~", {}},                {"'++ff'", {}},
  };
  // Unquoted #10 starts a YAML comment, so that value is null and gives nullopt, like empty and ~.
  for (const auto& c : cases) {
    const SessionInfo info = parse_ok(color(c.value));
    const Driver& d = info.DriverInfo.Drivers.at(0);
    EXPECT_EQ(d.CarClassColor, c.color) << c.value;
    EXPECT_EQ(d.LicColor, c.color) << c.value;
  }
  // Negative, past-32-bit, fractional, boolean and collection values fail outright, and the
  // message names the first of the two fields.
  for (const char* value : {"-1", "4294967296", "1.5", "true", "[1]", "{}"}) {
    EXPECT_EQ(failure(color(value)),
              kPrefix + "DriverInfo.Drivers[0].CarClassColor: data did not match any variant of untagged enum Raw")
        << value;
  }
}

// Text-field values are quoted before the YAML read, so colons, a leading #, dash or bracket, and
// asterisks stay literal. 007 stays text, an empty value becomes empty text, null stays the word
// null, and a CR before LF is dropped.
TEST(SessionInfoRead, TheRewriteKeepsTextsTexts) {
  const SessionInfo info = parse_ok(
      "WeekendInfo:\n TrackName:\n TrackCity: Sao Paulo: SP\n TrackLength: 17\n SimMode: null\r\n"
      "DriverInfo:\n Drivers:\n - UserName: Jean-Luc O'Brien\n   TeamName: #1 [Racing] *Team*\n"
      "   AbbrevName: 'Already, quoted'\n   Initials: - J\n   ClubName: : weird :\n"
      "   CarNumber: 007\n   FlairName: -none-\n");
  EXPECT_EQ(info.WeekendInfo.TrackName, "");
  EXPECT_EQ(info.WeekendInfo.TrackCity, "Sao Paulo: SP");
  EXPECT_EQ(info.WeekendInfo.TrackLength, "17");
  EXPECT_EQ(info.WeekendInfo.SimMode, "null");
  const Driver& d = info.DriverInfo.Drivers.at(0);
  EXPECT_EQ(d.UserName, "Jean-Luc O'Brien");
  EXPECT_EQ(d.TeamName, "#1 [Racing] *Team*");
  EXPECT_EQ(d.AbbrevName, "Already, quoted");
  EXPECT_EQ(d.Initials, "- J");
  EXPECT_EQ(d.CarNumber, "007");
  EXPECT_EQ(d.FlairName, "-none-");

  // CR LF line ends read like LF.
  const std::string lf = "WeekendInfo:\n TrackName: a b\n TrackID: 3\nDriverInfo:\n Drivers:\n - UserName: x\n";
  std::string crlf;
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const SessionInfo a = parse_ok(lf);
  // Both line-end styles must decode alike, the integer field included.
  const SessionInfo b = parse_ok(crlf);
  EXPECT_EQ(b.WeekendInfo.TrackName, a.WeekendInfo.TrackName);
  EXPECT_EQ(b.WeekendInfo.TrackID, 3);
  EXPECT_EQ(b.DriverInfo.Drivers.at(0).UserName, "x");

  // GroupName is not rewritten: empty, it is null and fails.
  EXPECT_NE(failure("CameraInfo:\n Groups:\n - GroupName:\n"), "ok");
}

// The merge key copies the anchored map into each driver, and an alias in an integer field
// resolves to the anchored number.
TEST(SessionInfoRead, AliasesAndMergeKeysReachTheRecords) {
  const SessionInfo info = parse_ok(
      "Defaults: &car {CarID: &id 7, CarPath: &path ff1, CarIsAI: 2}\n"
      "DriverInfo:\n Drivers:\n - <<: *car\n   CarIdx: 1\n   CarClassID: *id\n"
      " - <<: *car\n   CarIdx: 2\n   CarID: 9\n   CarPath: *path\n");
  const auto& drivers = info.DriverInfo.Drivers;
  ASSERT_EQ(drivers.size(), 2u);
  EXPECT_EQ(drivers[0].CarIdx, 1);
  EXPECT_EQ(drivers[0].CarID, 7);
  EXPECT_EQ(drivers[0].CarPath, "ff1");
  EXPECT_EQ(drivers[0].CarIsAI, 2);
  EXPECT_EQ(drivers[0].CarClassID, 7);
  EXPECT_EQ(drivers[1].CarID, 9);  // the explicit key wins
  EXPECT_EQ(drivers[1].CarPath, "*path");  // a text key's value is quoted before reading: no alias
  EXPECT_EQ(info.DriverInfo.driver_by_car_idx(2), &drivers[1]);
}

// The text must hold exactly one document, so a second --- or no document at all fails.
TEST(SessionInfoRead, DocumentsAndBounds) {
  EXPECT_EQ(failure("WeekendInfo: {}\n---\nDriverInfo: {}\n"), kPrefix + "the text holds more than one YAML document");
  EXPECT_EQ(failure(""), kPrefix + "the text holds no YAML document");
  // A text saved with a byte-order mark reads like the same text without one.
  const SessionInfo marked = parse_ok("\xEF\xBB\xBF---\nWeekendInfo:\n TrackName: x\n TrackID: 5\n");
  EXPECT_EQ(marked.WeekendInfo.TrackName, "x");
  EXPECT_EQ(marked.WeekendInfo.TrackID, 5);
  // 65 opening brackets exceed the nesting limit of 64 and fail before any bracket closes.
  EXPECT_EQ(failure("Skipped: " + std::string(65, '[') + std::string(65, ']') + "\n"),
            kPrefix + "collections nested deeper than 64");

  // Each level from b to k is a list of nine aliases of the level before, so k stands for 9^11
  // scalars. The read must stop at the 1000000-event cap instead of expanding them.
  std::string laughs = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (char level = 'b'; level <= 'k'; ++level) {
    laughs += std::string(1, level) + ": &" + level + " [";
    for (int i = 0; i < 9; ++i) laughs += std::string(i ? ", *" : "*") + static_cast<char>(level - 1);
    laughs += "]\n";
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure(laughs), kPrefix + "aliases replay more than 1000000 events");
  // The 100 ms bound shows that the cap cuts expansion short rather than counting it afterwards.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(), 100);
}

// Full messages add the 1-based line and column of the offending value, or of the repeated key,
// and a near excerpt of the rewritten text, which is why Monza appears quoted. In the second case,
// column 14 is where 1.5 starts.
TEST(SessionInfoRead, FullMessages) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"WeekendInfo:\n TrackName: Monza\n TrackID: x1\n",
       "invalid session info YAML: WeekendInfo.TrackID: invalid type: string \"x1\", expected i32 at line 3 column 11, "
       "near \"WeekendInfo:\\n TrackName: 'Monza'\\n TrackID: x1\\n\""},
      {"DriverInfo:\n Drivers:\n - CarIdx: 1\n   LicColor: 1.5\n",
       "invalid session info YAML: DriverInfo.Drivers[0].LicColor: data did not match any variant of untagged enum Raw "
       "at line 4 column 14, near \"DriverInfo:\\n Drivers:\\n - CarIdx: 1\\n   LicColor: 1.5\\n\""},
      {"CameraInfo:\n Groups:\n - GroupName: a\n   GroupName: b\n",
       "invalid session info YAML: duplicate entry with key \"GroupName\" at line 4 column 4, "
       "near \"CameraInfo:\\n Groups:\\n - GroupName: a\\n   GroupName: b\\n\""},
      {"WeekendInfo:\n TrackCity: [x\n Other: [\n",
       "invalid session info YAML: while parsing a flow node: did not find expected node content at line 4 column 1, "
       "near \"WeekendInfo:\\n TrackCity: '[x'\\n Other: [\\n\""},
  };
  for (const auto& c : cases) {
    auto parsed = parse_session_info(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message);
  }
}

}  // namespace
}  // namespace revaz::sdk
