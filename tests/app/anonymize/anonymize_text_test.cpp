// anonymize_session_text on small texts: the values written for a car, the driver list and the
// lines it drops, where the car index and the driver id come from, and line endings.
#include "app/anonymize/anonymize_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace revaz::app {
namespace {

// Every expectation below compares the whole returned text, so a stray or missing line, or a
// changed line ending, fails the case.
std::string anonymized(const std::string& text) { return anonymize_session_text(text); }

// The name lines of a driver entry as the simulator writes them, and what they become.
struct NameLines {
  // The one user_id is written for both UserID and TeamID, because the expected output gives both
  // the same value.
  std::string user_name, initials, abbrev_name, team_name, user_id;

  // UserName, Initials, AbbrevName, TeamName, UserID and TeamID lines, each after `indent`.
  std::string lines(const std::string& indent) const {
    // Order matters: the output is compared as a whole string, so the expected lines must come in
    // the same order as the input lines.
    return indent + "UserName: " + user_name + "\n" + indent + "Initials: " + initials + "\n" + indent +
           "AbbrevName: " + abbrev_name + "\n" + indent + "TeamName: " + team_name + "\n" + indent +
           "UserID: " + user_id + "\n" + indent + "TeamID: " + user_id + "\n";
  }
};

// Values that must not survive. Only the key names and the indentation reach the output.
const NameLines kOriginal{"Jane Roe", "JR", "Roe, J", "Fast Team", "77"};
// What the name lines become when no valid car index is in force. The ids are 900000 as for car 0,
// but the names carry no number or surname from the tables.
const NameLines kNoCar{"Piloto", "PP", "Piloto, P", "Equipo", "900000"};

// Traces car index text to the written names. A leading '+' is accepted, an index below 10 is
// padded to two digits in the team name ("5" gives "Equipo 05"), and a longer one keeps all its
// digits ("123" gives "Equipo 123").
TEST(AnonymizeText, NamesAndIdentifiersOfACar) {
  struct Case {
    std::string car;
    NameLines written;
  };
  // Example: car "5" gives UserID 900000 + 5 = 900005, given[5] Felipe and family[5] Moreau, with
  // initials FM and "Moreau, F". The last case gives 900000 + (2^64 - 1), which is 899999 modulo
  // 2^64.
  const Case cases[] = {
      {"0", {"Ana Mendoza", "AM", "Mendoza, A", "Equipo 00", "900000"}},
      {"5", {"Felipe Moreau", "FM", "Moreau, F", "Equipo 05", "900005"}},
      {"10", {"Luc\u00eda Sato", "LS", "Sato, L", "Equipo 10", "900010"}},
      {"25", {"Carla Kowalski", "CK", "Kowalski, C", "Equipo 25", "900025"}},
      {"123", {"Irene Okafor", "IO", "Okafor, I", "Equipo 123", "900123"}},
      {"+7", {"Hugo Novak", "HN", "Novak, H", "Equipo 07", "900007"}},
      // 2^64 - 1: both 900000 + N and N + N / 24 wrap around 2^64 (without the wrap the given
      // name would be Joel).
      {"18446744073709551615",
       {"Felipe Albrecht", "FA", "Albrecht, F", "Equipo 18446744073709551615", "899999"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.car);
    // One list item in the simulator's layout, nested one space under DriverInfo. The name lines
    // stand three spaces deep, inside that item.
    const std::string head = "DriverInfo:\n Drivers:\n - CarIdx: " + c.car + "\n";
    // The head passes through byte for byte. Only the values after each key change.
    EXPECT_EQ(anonymized(head + kOriginal.lines("   ")), head + c.written.lines("   "));
  }
}

// Checks every entry of both name tables, so a reordered or misspelled table entry fails here.
TEST(AnonymizeText, EveryGivenAndFamilyName) {
  const std::vector<std::string> given = {"Ana",  "Bruno", "Carla", "Diego", "Elena",        "Felipe",
                                          "Gala", "Hugo",  "Irene", "Joel",  "Luc\u00eda", "Mateo"};
  const std::vector<std::string> family = {"Mendoza",  "Kowalski", "Tanaka",    "Okafor",   "Lindqvist", "Moreau",
                                           "Haddad",   "Novak",    "Duarte",    "Brennan",  "Sato",      "Ivanova",
                                           "Castell",  "Ferreyra", "Nakamura",  "Albrecht", "Quiroga",   "Halvorsen",
                                           "Bianchi",  "Oyelaran", "Petrov",    "Ramires",  "Vandermeer", "Soto"};
  // Below 24 the given name is the car index modulo 12 and the family name the car index.
  for (size_t car = 0; car < family.size(); ++car) {
    // Example: car 13 gives given[13 % 12] = given[1] Bruno and family[13] Ferreyra.
    SCOPED_TRACE(car);
    const std::string head = "Drivers:\n- CarIdx: " + std::to_string(car) + "\n";
    EXPECT_EQ(anonymized(head + "  UserName: Jane Roe\n"), head + "  UserName: " + given[car % 12] + " " + family[car] + "\n");
  }
}

// Car 3 gives given[3] Diego and family[3] Okafor, hence the initials DO and "Okafor, D".
TEST(AnonymizeText, EntryOfCarThreeKeepsIndentationAndDash) {
  struct Row {
    std::string read;
    std::optional<std::string> written;  // none: dropped
  };
  // Three kinds of line: names and ids replaced, CarDesignStr removed, and IRating copied
  // untouched.
  const Row rows[] = {
      {"UserName: Jane Roe", "UserName: Diego Okafor"},
      {"AbbrevName: Roe, J", "AbbrevName: Okafor, D"},
      {"Initials: JR", "Initials: DO"},
      {"UserID: 77", "UserID: 900003"},
      {"TeamName: Fast Team", "TeamName: Equipo 03"},
      {"CarDesignStr: 1,ff0000", std::nullopt},
      {"IRating: 2100", "IRating: 2100"},
  };
  // The list as the simulator writes it, at the top level, and indented deeper with tabs.
  struct Style {
    std::string head, item, field;
  };
  // The same entry at top level, nested by one space, and nested by tabs. Replacing and dropping
  // must not depend on any particular indentation character.
  const Style styles[] = {
      {"DriverInfo:\n Drivers:\n", " - ", "   "},
      {"Drivers:\n", "- ", "  "},
      {"DriverInfo:\n\tDrivers:\n", "\t\t- ", "\t\t  "},
  };
  for (const auto& s : styles) {
    SCOPED_TRACE(s.head);
    // The head and the CarIdx line pass through unchanged, so the expected output starts as a copy
    // of the input.
    std::string in = s.head + s.item + "CarIdx: 3\n";
    std::string out = in;
    for (const auto& r : rows) {
      in += s.field + r.read + "\n";
      if (r.written) out += s.field + *r.written + "\n";
    }
    EXPECT_EQ(anonymized(in), out);
  }
}

// Inside a car entry only the keys in the kept list survive. "carIdx", "IRATING" and "CarIDs" are
// dropped, which shows the keys are compared exactly and case-sensitively.
TEST(AnonymizeText, KeptAndDroppedDriverKeys) {
  const std::vector<std::string> kept = {
      "CarIdx",         "CarNumber",          "CarNumberRaw",         "CarClassID",
      "CarClassShortName", "CarClassColor",   "CarClassRelSpeed",     "CarClassEstLapTime",
      "CarClassLicenseLevel", "CarClassDryTireSetLimit", "CarClassWeightPenalty", "CarClassPowerAdjust",
      "CarClassMaxFuelPct", "CarID",          "CarPath",              "CarScreenName",
      "CarScreenNameShort", "CarIsPaceCar",   "CarIsAI",              "CarIsElectric",
      "IsSpectator",    "IRating",            "LicLevel",             "LicSubLevel",
      "LicString",      "LicColor",           "FlairID",              "FlairName",
      "CurDriverIncidentCount", "TeamIncidentCount", "CarCfg",        "CarCfgName",
      "BodyType",       "HelmetType"};
  // What the simulator writes besides them, and near misses of kept keys (compared exactly).
  const std::vector<std::string> dropped = {
      "CarDesignStr", "HelmetDesignStr", "SuitDesignStr", "CarNumberDesignStr", "CarSponsor_1",
      "CarSponsor_2", "ClubName",        "ClubID",        "DivisionName",       "DivisionID",
      "FaceType",     "CarClassMaxFuel", "carIdx",        "CarIDs",             "IRATING"};
  // CarIdx 1 only opens an entry. The values "v" are never examined.
  const std::string head = "Drivers:\n- CarIdx: 1\n";
  std::string in = head;
  std::string out = head;
  for (const auto& key : kept) {
    in += "  " + key + ": v\n";
    out += "  " + key + ": v\n";
  }
  // Dropped keys go into the input alone, so the output must lack their lines entirely.
  for (const auto& key : dropped) in += "  " + key + ": v\n";
  EXPECT_EQ(anonymized(in), out);
}

// Each head leaves no usable car index, so the name lines get the generic kNoCar values.
TEST(AnonymizeText, NamesWithoutACarIndex) {
  struct Case {
    std::string name;
    std::string head;  // written unchanged, before the name lines
  };
  // A bad CarIdx clears an earlier good one: after "5" then "-1" the names are generic, not those
  // of car 5.
  const Case cases[] = {
      {"before any CarIdx in the list", "DriverInfo:\n Drivers:\n"},
      {"after an empty CarIdx", "DriverInfo:\n Drivers:\n - CarIdx:\n"},
      {"after a negative CarIdx", "Drivers:\n- CarIdx: 5\n- CarIdx: -1\n"},
      {"after a CarIdx that is not a number", "Drivers:\n- CarIdx: 3.0\n"},
      {"after a CarIdx beyond 64 bits", "Drivers:\n- CarIdx: 18446744073709551616\n"},
      {"outside the list", "WeekendInfo:\n"},
      {"after PaceCarIdx, which is another key", "DriverInfo:\n PaceCarIdx: 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(anonymized(c.head + kOriginal.lines("   ")), c.head + kNoCar.lines("   "));
  }
}

// Both DriverUserID lines get 900000 plus the first DriverCarIdx in the whole text, even the one
// written before that key appears.
TEST(AnonymizeText, DriverUserIdFromTheFirstDriverCarIdx) {
  struct Case {
    std::string lines;  // between two DriverUserID lines, written unchanged
    std::string id;
  };
  // Example: "18446744073709551616" does not fit 64 bits and gives 900000. A first DriverCarIdx
  // that fails to parse also gives 900000 and hides a later 9. Neither "DriverCarIdxs" nor
  // "DriverCarIdx :" counts as the key, so the 7 decides.
  const Case cases[] = {
      {" DriverCarIdx: 7\n", "900007"},
      {" DriverCarIdx: +7\n", "900007"},
      {" DriverCarIdx: \t7 \n", "900007"},
      {"", "900000"},
      {" DriverCarIdx: -1\n", "900000"},
      {" DriverCarIdx: x\n", "900000"},
      {" DriverCarIdx:\n", "900000"},
      {" DriverCarIdx: 7.0\n", "900000"},
      {" DriverCarIdx: 18446744073709551616\n", "900000"},  // does not fit 64 bits
      {" DriverCarIdx: 18446744073709551615\n", "899999"},  // fits; the sum wraps
      {" DriverCarIdx: 7\n DriverCarIdx: 9\n", "900007"},
      {" DriverCarIdx: x\n DriverCarIdx: 9\n", "900000"},  // the first one counts even unparsed
      {" DriverCarIdxs: 9\n DriverCarIdx : 8\n DriverCarIdx: 7\n", "900007"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // The first DriverUserID stands before DriverCarIdx and gets the same value.
    EXPECT_EQ(anonymized("DriverInfo:\n DriverUserID: 123\n" + c.lines + " DriverUserID: 456\n"),
              "DriverInfo:\n DriverUserID: " + c.id + "\n" + c.lines + " DriverUserID: " + c.id + "\n");
  }
}

// Shows when the list ends and which car index carries past it.
TEST(AnonymizeText, WhereTheDriverListEnds) {
  const std::string in =
      "DriverInfo:\n"
      " DriverCarIdx: 0\n"
      " Drivers:\n"
      " - CarIdx: 4\n"
      "   CarDesignStr: 1,ff0000\n"
      "\n"
      "   ClubName: Somewhere\n"  // a blank line does not end the list
      "  \t\n"
      "   DivisionName: One\n"
      " - CarIdx: 5\n"
      "   CarSponsor_1: 3\n"
      "- HelmetDesignStr: 2\n"  // a list item, even a shallower one, does not end it
      " ClubName: After\n"      // as deep as Drivers: and not a list item: the end
      " UserID: 12\n"
      " TeamID: 13\n"
      "   CarDesignStr: 2,00ff00\n"  // never dropped after the list
      " - CarIdx: 6\n"
      "   UserID: 14\n"
      "SplitTimeInfo:\n"
      " TeamID: 15\n";
  // After the list ends, UserID and TeamID take 900000, not car 5's ids. A CarIdx outside the list
  // (6) still names later lines, even under SplitTimeInfo.
  const std::string out =
      "DriverInfo:\n"
      " DriverCarIdx: 0\n"
      " Drivers:\n"
      " - CarIdx: 4\n"
      "\n"
      "  \t\n"
      " - CarIdx: 5\n"
      " ClubName: After\n"
      " UserID: 900000\n"
      " TeamID: 900000\n"
      "   CarDesignStr: 2,00ff00\n"
      " - CarIdx: 6\n"
      "   UserID: 900006\n"
      "SplitTimeInfo:\n"
      " TeamID: 900006\n";
  EXPECT_EQ(anonymized(in), out);
}

// Only a trimmed line of exactly "Drivers:" opens the list. The first case drops CarDesignStr even
// though no CarIdx has appeared yet.
TEST(AnonymizeText, WhereTheDriverListStarts) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {" Drivers:\n   CarDesignStr: x\n", " Drivers:\n"},
      // Only a line that is exactly "Drivers:" after its indentation opens the list.
      {" Drivers: \n - CarIdx: 1\n   CarDesignStr: x\n", " Drivers: \n - CarIdx: 1\n   CarDesignStr: x\n"},
      {" Drivers: []\n   CarDesignStr: x\n", " Drivers: []\n   CarDesignStr: x\n"},
      {" - Drivers:\n   CarDesignStr: x\n", " - Drivers:\n   CarDesignStr: x\n"},
      {" TeamDrivers:\n   CarDesignStr: x\n", " TeamDrivers:\n   CarDesignStr: x\n"},
      // A second list opens again after the first one ended.
      {"Drivers:\n- CarIdx: 1\n  CarDesignStr: a\nOther: 1\n  CarDesignStr: b\nDrivers:\n  CarDesignStr: c\n",
       "Drivers:\n- CarIdx: 1\nOther: 1\n  CarDesignStr: b\nDrivers:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(anonymized(c.in), c.out);
  }
}

// A CarIdx at any depth names the lines after it. The index 25 still holds for the shallow "
// UserID: 3" at the end, which becomes 900025.
TEST(AnonymizeText, CarIndexOfAResultsListNamesTheLinesAfterIt) {
  const std::string in =
      "SessionInfo:\n"
      " Sessions:\n"
      " - SessionNum: 0\n"
      "   ResultsPositions:\n"
      "   - Position: 1\n"
      "     CarIdx: 10\n"
      "     UserName: Jane Roe\n"
      "     TeamID: 5\n"
      "     Time: 83.123\n"
      "     UserID: 12\n"
      "   - Position: 2\n"
      "     CarIdx: 25\n"
      "     TeamName: Fast Team\n"
      "     FastestTime: 84.000\n"
      " UserID: 3\n";
  const std::string out =
      "SessionInfo:\n"
      " Sessions:\n"
      " - SessionNum: 0\n"
      "   ResultsPositions:\n"
      "   - Position: 1\n"
      "     CarIdx: 10\n"
      "     UserName: Luc\u00eda Sato\n"
      "     TeamID: 900010\n"
      "     Time: 83.123\n"
      "     UserID: 900010\n"
      "   - Position: 2\n"
      "     CarIdx: 25\n"
      "     TeamName: Equipo 25\n"
      "     FastestTime: 84.000\n"
      " UserID: 900025\n";
  EXPECT_EQ(anonymized(in), out);
}

// SessionID, SubSessionID, LeagueID and LeagueSeasonID become 0 wherever they stand, even inside
// the list and after a dash. SeriesID, SeasonID and SessionIDs stay. TelemetryDiskFile keeps "key:
// " with an empty value.
TEST(AnonymizeText, SessionIdentifiersAndTelemetryFileAnywhere) {
  const std::string in =
      "WeekendInfo:\n"
      " SeriesID: 7\n"
      " SeasonID: 8\n"
      " SessionID: 12345\n"
      " SubSessionID: 67890\n"
      " LeagueID: 55\n"
      " LeagueSeasonID: 66\n"
      " SessionIDs: 9\n"
      " TelemetryOptions:\n"
      "  TelemetryDiskFile: \"C:\\Users\\Jane Roe\\Documents\\iRacing\\telemetry\\x.ibt\"\n"
      "  TelemetryDiskFile: \"\"\n"
      "  TelemetryDiskFile:\n"
      "DriverInfo:\n"
      " Drivers:\n"
      " - CarIdx: 1\n"
      "   SessionID: 9\n"
      "   SubSessionID: 9\n"
      " - LeagueID: 9\n"
      "   TelemetryDiskFile: x\n";
  const std::string out =
      "WeekendInfo:\n"
      " SeriesID: 7\n"
      " SeasonID: 8\n"
      " SessionID: 0\n"
      " SubSessionID: 0\n"
      " LeagueID: 0\n"
      " LeagueSeasonID: 0\n"
      " SessionIDs: 9\n"
      " TelemetryOptions:\n"
      "  TelemetryDiskFile: \n"
      "  TelemetryDiskFile: \n"
      "  TelemetryDiskFile: \n"
      "DriverInfo:\n"
      " Drivers:\n"
      " - CarIdx: 1\n"
      "   SessionID: 0\n"
      "   SubSessionID: 0\n"
      " - LeagueID: 0\n"
      "   TelemetryDiskFile: \n";
  EXPECT_EQ(anonymized(in), out);
}

// As the cases show, a value is kept when its first character that is not a quote is '@'. A
// leading space, an empty value or a space before the colon causes replacement.
TEST(AnonymizeText, FrequencyNames) {
  // The replacement keeps the line's indentation but always writes the quoted value "@CANAL".
  const std::string replaced = "     FrequencyName: \"@CANAL\"";
  struct Case {
    std::string line;
    bool kept;
  };
  const Case cases[] = {
      {"     FrequencyName: \"@ALL\"", true},
      {"     FrequencyName: @ALL", true},
      {"     FrequencyName:   \"@ALL\"  ", true},
      {"     FrequencyName: \"\"@ALL\"\"", true},
      {"     FrequencyName: @", true},
      {"     FrequencyName: Team", false},
      {"     FrequencyName: \"Team\"", false},
      {"     FrequencyName: Jane's @channel", false},
      {"     FrequencyName: \" @ALL\"", false},  // a space inside the quotes comes first
      {"     FrequencyName:", false},
      {"     FrequencyName: ", false},
      {"     FrequencyName: \"\"", false},
      {"     FrequencyName : Team", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string head = "RadioInfo:\n Radios:\n - RadioNum: 0\n   Frequencies:\n   - FrequencyNum: 0\n";
    EXPECT_EQ(anonymized(head + c.line + "\n"), head + (c.kept ? c.line : replaced) + "\n");
  }
  // Inside the driver list a name that is kept as it is falls under the list's own rule.
  EXPECT_EQ(anonymized("Drivers:\n- CarIdx: 1\n  FrequencyName: \"@ALL\"\n  FrequencyName: Team\n"),
            "Drivers:\n- CarIdx: 1\n  FrequencyName: \"@CANAL\"\n");
}

// Lines without a colon (comments, bare items, plain words, a lone dash) are copied. ": a value
// without a key" has an empty key, which is not kept, so it is dropped like CarDesignStr.
TEST(AnonymizeText, LinesWithoutAKeyStayInsideTheList) {
  EXPECT_EQ(anonymized("Drivers:\n"
                       "- CarIdx: 2\n"
                       "  # a comment\n"
                       "  - a bare item\n"
                       "  plain words\n"
                       "  -\n"
                       "  : a value without a key\n"
                       "  CarDesignStr: x\n"),
            "Drivers:\n"
            "- CarIdx: 2\n"
            "  # a comment\n"
            "  - a bare item\n"
            "  plain words\n"
            "  -\n");
}

// A replaced line is rebuilt as indentation, dash, key, ": ", value. White space before the colon
// is lost, including U+00A0 and U+3000. A kept line is copied as it was read.
TEST(AnonymizeText, ReplacedKeyLosesTheWhiteSpaceBeforeItsColon) {
  struct Case {
    std::string read;
    std::optional<std::string> written;  // none: dropped
  };
  const Case cases[] = {
      {"   UserName   : Jane Roe", "   UserName: Diego Okafor"},
      {"   UserName\t: Jane Roe", "   UserName: Diego Okafor"},
      {"   UserName\u00a0\u3000: Jane Roe", "   UserName: Diego Okafor"},
      {" - UserID : 77", " - UserID: 900003"},
      {"   IRating  : 2100", "   IRating  : 2100"},  // a kept line stays as it was
      {"   CarDesignStr : x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    const std::string head = " Drivers:\n - CarIdx: 3\n";
    EXPECT_EQ(anonymized(head + c.read + "\n"), head + (c.written ? *c.written + "\n" : ""));
  }
}

TEST(AnonymizeText, UnicodeWhiteSpaceIsIndentationMeasuredInBytes) {
  // U+3000 is three bytes and U+00A0 two: "Drivers:" stands three bytes deep.
  const std::string in =
      "DriverInfo:\n"
      "\u3000Drivers:\n"
      "\u3000- CarIdx: 3\n"
      "\u3000\u00a0 UserName: Jane Roe\n"
      "\u00a0\u00a0CarDesignStr: x\n"  // four bytes: still inside
      "\u00a0 TeamName: Fast Team\n"   // three bytes, no dash: the list ends here
      "  CarDesignStr: y\n";
  const std::string out =
      "DriverInfo:\n"
      "\u3000Drivers:\n"
      "\u3000- CarIdx: 3\n"
      "\u3000\u00a0 UserName: Diego Okafor\n"
      "\u00a0 TeamName: Equipo\n"
      "  CarDesignStr: y\n";
  EXPECT_EQ(anonymized(in), out);
}

// Each CRLF becomes LF, a missing final newline is added, and a lone CR stays in the line.
// "\r\r\n" loses only the CR that belongs to its line ending.
TEST(AnonymizeText, LineEndings) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"\n", "\n"},
      {"\r\n", "\n"},
      {"A: 1", "A: 1\n"},
      {"A: 1\n", "A: 1\n"},
      {"A: 1\n\n", "A: 1\n\n"},
      {"A: 1\r\nB: 2\r\n", "A: 1\nB: 2\n"},
      {"A: 1\r\nB: 2", "A: 1\nB: 2\n"},
      {"A: 1\r", "A: 1\r\n"},  // a carriage return without a line feed is part of the line
      {"A: 1\r\r\n", "A: 1\r\n"},
      {"Drivers:\r\n- CarIdx: 3\r\n  UserName: Jane Roe\r\n  CarDesignStr: x\r\n  IRating: 1",
       "Drivers:\n- CarIdx: 3\n  UserName: Diego Okafor\n  IRating: 1\n"},
  };
  for (const auto& c : cases) {
    // PrintToString shows CR and LF escaped, so each trace label stays on one readable line.
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(anonymized(c.in), c.out);
  }
}

}  // namespace
}  // namespace revaz::app
