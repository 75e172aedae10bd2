// The quoting rewrite that keeps the simulator's unquoted texts texts.
#include <gtest/gtest.h>

#include "sdk/session/session_rewrite.h"

namespace revaz::sdk {
namespace {

TEST(SessionRewrite, QuotesTheValuesOfTextKeys) {
  struct Case {
    const char* text;
    const char* rewritten;
  };
  const Case cases[] = {
      {"TeamName:\n", "TeamName: ''\n"},
      {"TeamName:   \n", "TeamName: ''\n"},
      {"TeamName:x\n", "TeamName: 'x'\n"},
      {"TeamName: #1 Racing\n", "TeamName: '#1 Racing'\n"},
      {"TeamName: *star\n", "TeamName: '*star'\n"},
      {"TeamName: [brackets]\n", "TeamName: '[brackets]'\n"},
      {"TrackCity: Sao Paulo: SP\n", "TrackCity: 'Sao Paulo: SP'\n"},
      {"UserName: O'Neil\n", "UserName: 'O''Neil'\n"},
      {"UserName: 'Quoted'\n", "UserName: 'Quoted'\n"},
      {"UserName: \"Double\"\n", "UserName: \"Double\"\n"},
      {"UserName: 'Half\n", "UserName: '''Half'\n"},
      {"UserName: '\n", "UserName: ''''\n"},
      {"UserName: 'a\"\n", "UserName: '''a\"'\n"},
      {"Initials: -\n", "Initials: '-'\n"},
      {"TrackLength: 5.79 km\n", "TrackLength: '5.79 km'\n"},
      {"SessionLaps: 17\n", "SessionLaps: '17'\n"},
      {"ClubName: Finland\n", "ClubName: 'Finland'\n"},
      {" - UserName: A B\n", " - UserName: 'A B'\n"},
      {"  - -  TeamName: x\n", "  - -  TeamName: 'x'\n"},
      {"TeamName:\xC2\xA0 Ana \xE3\x80\x80\n", "TeamName: 'Ana'\n"},  // White_Space trimmed
      {"TeamName: \xC3\x89quipe\n", "TeamName: '\xC3\x89quipe'\n"},
      // Not rewritten: a blank before the colon, a tab in the prefix, a quoted key, another key,
      // another letter case.
      {"UserName : x\n", "UserName : x\n"},
      {"\tUserName: x\n", "\tUserName: x\n"},
      {"'UserName': x\n", "'UserName': x\n"},
      {"GroupName:\n", "GroupName:\n"},
      {"username: x\n", "username: x\n"},
      {"UserNames: x\n", "UserNames: x\n"},
      {"TeamName\n", "TeamName\n"},
      {"---\n...\n# TeamName: x\n\n", "---\n...\n# TeamName: x\n\n"},
      {"- - \n", "- - \n"},
      // Line ends: CR LF becomes LF; a last line without LF stays without one, a final CR included.
      {"a: 1\r\nTeamName: x\r\n", "a: 1\nTeamName: 'x'\n"},
      {"TeamName: x", "TeamName: 'x'"},
      {"a: 1\r", "a: 1\r"},
      {"TeamName: x\r", "TeamName: 'x'"},  // trimmed: CR is White_Space
      {"", ""},
      {"\n\n", "\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_session_strings(c.text), c.rewritten) << c.text;
}

TEST(SessionRewrite, EveryListedKeyIsRewritten) {
  for (const auto key : kSessionStringKeys) {
    const std::string line = std::string(key) + ": v\n";
    EXPECT_EQ(quote_session_strings(line), std::string(key) + ": 'v'\n");
  }
}

}  // namespace
}  // namespace revaz::sdk
