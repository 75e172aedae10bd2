/*
 * Checks how the holders of a file are named: list_processes_holding_with runs against a
 * ScriptedRestartManager whose lambdas record each call and check the session handle and the room
 * offered, so every test can fix the answers and then compare the returned holder list with the
 * calls made. The cases cover a normal two-step listing, how names are decoded, each failure path
 * and whether the session is ended, and a holder set that shrinks between the two lists. The
 * remaining tests cover the descriptor-based search for holders, utf16_lossy on its own, and
 * same_path.
 */
#include "platform/file_holders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/utf8.h"
#include "support/temp_dir.h"
#include "support/windows_build.h"

namespace revaz::platform {
namespace {

// The result that makes the code ask a second time with room for the records; the tests use it
// only for the first list and for the case where the holders grew.
constexpr uint32_t kMoreData = 234;
// The handle the fake start_session gives out; every later call is checked against it through
// bad_session.
constexpr uint32_t kSession = 77;

// Copies at most app_name.size() units of the name, so a longer name is cut with no terminating
// zero.
RestartManagerProcess process(uint32_t pid, std::u16string name) {
  RestartManagerProcess p;
  p.process_id = pid;
  for (size_t i = 0; i < name.size() && i < p.app_name.size(); ++i) p.app_name[i] = name[i];
  return p;
}

// A Restart Manager that answers as scripted and notes every call.
struct ScriptedRestartManager {
  uint32_t start_result = 0;
  uint32_t register_result = 0;
  uint32_t first_result = 0;   // the call that asks how many
  uint32_t second_result = 0;  // the call with the records
  std::vector<RestartManagerProcess> processes;
  uint32_t needed_on_second = UINT32_MAX;  // UINT32_MAX: processes.size()
  uint32_t written_on_second = UINT32_MAX;  // UINT32_MAX: as many as fit

  std::vector<std::string> calls;
  std::u16string registered;
  bool bad_session = false;
  bool second_call_wrong = false;

  // Each lambda captures this, so the returned RestartManager must not be used after the script is
  // gone or copied away; the tests use it within one statement.
  RestartManager manager() {
    RestartManager rm;
    rm.start_session = [this](uint32_t& session) {
      calls.push_back("start");
      session = kSession;
      return start_result;
    };
    rm.register_file = [this](uint32_t session, const std::u16string& file) {
      calls.push_back("register");
      bad_session |= session != kSession;
      registered = file;
      return register_result;
    };
    // The first list call is the one with no records buffer and no earlier "list" entry; it must
    // be offered zero room, reports processes.size() as needed and returns first_result.
    rm.get_list = [this](uint32_t session, uint32_t& needed, uint32_t& count, RestartManagerProcess* records) {
      bad_session |= session != kSession;
      const bool first = records == nullptr && std::count(calls.begin(), calls.end(), "list") == 0;
      calls.push_back("list");
      if (first) {
        second_call_wrong |= count != 0;
        needed = static_cast<uint32_t>(processes.size());
        count = 0;
        return first_result;
      }
      // The room given is what the first call said was needed.
      second_call_wrong |= count != processes.size() || (count > 0) != (records != nullptr);
      // For the second call, needed_on_second can report a different count from the records on
      // hand, which is how the tests simulate holders that come or go.
      needed = needed_on_second == UINT32_MAX ? static_cast<uint32_t>(processes.size()) : needed_on_second;
      const uint32_t room = count;
      // Only as many records as the room allows are written, and count is set to the number
      // written; with written_on_second 1 and room 2, one record comes back.
      const uint32_t written = std::min<uint32_t>(
          room, written_on_second == UINT32_MAX ? static_cast<uint32_t>(processes.size()) : written_on_second);
      for (uint32_t i = 0; i < written; ++i) records[i] = processes[i];
      count = written;
      return second_result;
    };
    rm.end_session = [this](uint32_t session) {
      bad_session |= session != kSession;
      calls.push_back("end");
    };
    return rm;
  }
};

TEST(FileHoldersRestartManager, ListsEachHolderAsNameAndPid) {
  ScriptedRestartManager rm;
  rm.first_result = kMoreData;
  rm.processes = {process(4242, u"iRacingSim64DX11.exe"), process(4294967295u, u"Explorer")};
  const auto holders = list_processes_holding_with(rm.manager(), u"C:\\t\\a.ibt");
  // 4294967295 is UINT32_MAX, so the pid must be printed as an unsigned 32-bit value.
  EXPECT_EQ(holders, (std::vector<std::string>{"iRacingSim64DX11.exe (pid 4242)", "Explorer (pid 4294967295)"}));
  EXPECT_EQ(rm.registered, u"C:\\t\\a.ibt");
  // Two list calls and one end even on success: the session is always ended once it has started.
  EXPECT_EQ(rm.calls, (std::vector<std::string>{"start", "register", "list", "list", "end"}));
  EXPECT_FALSE(rm.bad_session);
  EXPECT_FALSE(rm.second_call_wrong);
}

TEST(FileHoldersRestartManager, NamesAreCutAtTheFirstZeroAndDecodedLossily) {
  // The name fills all 256 units with no zero unit, and the final 'y' shows that the last unit is
  // kept too.
  std::u16string full(256, u'x');
  full.back() = u'y';
  RestartManagerProcess unterminated;
  unterminated.process_id = 1;
  for (size_t i = 0; i < 256; ++i) unterminated.app_name[i] = full[i];
  struct Case {
    const char* what;
    RestartManagerProcess record;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"256 units without a zero unit: all of them", unterminated, std::string(255, 'x') + "y (pid 1)"},
      {"a zero unit ends the name", process(2, std::u16string(u"abc\0garbage", 11)), "abc (pid 2)"},
      {"an empty name", process(3, u""), " (pid 3)"},
      {"an unpaired high surrogate", process(4, std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b (pid 4)"},
      {"an unpaired low surrogate at the end", process(5, std::u16string{u'a', char16_t(0xDC00)}), "a\xEF\xBF\xBD (pid 5)"},
      {"a surrogate pair and an accent", process(6, u"Caf\u00e9 \U0001F600"), "Caf\xC3\xA9 \xF0\x9F\x98\x80 (pid 6)"},
  };
  // Each case gets a fresh script, so no calls or flags carry over between cases.
  for (const Case& c : cases) {
    ScriptedRestartManager rm;
    rm.first_result = kMoreData;
    rm.processes = {c.record};
    EXPECT_EQ(list_processes_holding_with(rm.manager(), u"f"), std::vector<std::string>{c.expected}) << c.what;
  }
}

TEST(FileHoldersRestartManager, EveryFailureListsNobodyAndAnOpenedSessionIsEnded) {
  struct Case {
    const char* what;
    uint32_t start, reg, first, second;
    uint32_t needed_on_second;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> all = {"start", "register", "list", "list", "end"};
  // Each calls list shows where the listing stopped and that "end" follows any successful start; a
  // failed start alone has no end. In the growth case the second list reports 3 needed against
  // room for 2 and returns kMoreData again, and the result is empty with no third try.
  const std::vector<Case> cases = {
      {"the session cannot start: nothing to end", 5, 0, 0, 0, UINT32_MAX, {"start"}},
      {"the file cannot be registered", 0, 87, 0, 0, UINT32_MAX, {"start", "register", "end"}},
      {"the first list fails", 0, 0, 5, 0, UINT32_MAX, {"start", "register", "list", "end"}},
      {"the holders grew between the two lists", 0, 0, kMoreData, kMoreData, 3, all},
      {"the second list fails otherwise", 0, 0, kMoreData, 5, UINT32_MAX, all},
  };
  for (const Case& c : cases) {
    ScriptedRestartManager rm;
    rm.start_result = c.start;
    rm.register_result = c.reg;
    rm.first_result = c.first;
    rm.second_result = c.second;
    rm.needed_on_second = c.needed_on_second;
    rm.processes = {process(10, u"a"), process(11, u"b")};
    EXPECT_EQ(list_processes_holding_with(rm.manager(), u"f"), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(rm.calls, c.calls) << c.what;
    EXPECT_FALSE(rm.bad_session) << c.what;
  }
}

TEST(FileHoldersRestartManager, NobodyHoldingAndFewerRecordsThanRoom) {
  // Both results are zero and there are no processes, yet a second list still runs with zero room
  // and no buffer, which second_call_wrong accepts only when both agree.
  ScriptedRestartManager nobody;  // the first list answers 0 with 0 needed
  EXPECT_EQ(list_processes_holding_with(nobody.manager(), u"f"), std::vector<std::string>{});
  EXPECT_EQ(nobody.calls, (std::vector<std::string>{"start", "register", "list", "list", "end"}));
  EXPECT_FALSE(nobody.second_call_wrong);

  // One of the two holders let go before the second list: only the records written count.
  ScriptedRestartManager shrunk;
  shrunk.first_result = kMoreData;
  shrunk.processes = {process(10, u"a"), process(11, u"b")};
  shrunk.needed_on_second = 1;
  shrunk.written_on_second = 1;
  EXPECT_EQ(list_processes_holding_with(shrunk.manager(), u"f"), std::vector<std::string>{"a (pid 10)"});
}

// Linux has no Restart Manager: the holders are found among the processes' open descriptors.
TEST(FileHolders, FindsThisProcessHoldingAFileItHasOpen) {
  if (test::is_windows_build()) GTEST_SKIP() << "Wine's Restart Manager lists nobody";
  test::TempDir dir;
  const std::string path = dir.file("held.ibt");
  test::write_file(path, std::vector<uint8_t>{1, 2, 3});
  std::string comm;
  std::getline(std::ifstream("/proc/self/comm"), comm);
  // The expected entry is this process's name from /proc/self/comm in the same "name (pid N)" form
  // as the Restart Manager results.
  const std::string me = comm + " (pid " + std::to_string(current_process_id()) + ")";

  EXPECT_EQ(list_processes_holding(path), std::vector<std::string>{}) << "nobody holds it yet";
  auto file = File::open_read(path);
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ(list_processes_holding(path), std::vector<std::string>{me});
  // Spelled another way, it is the same file.
  EXPECT_EQ(list_processes_holding(dir.file("./held.ibt")), std::vector<std::string>{me});
  file->close();
  EXPECT_EQ(list_processes_holding(path), std::vector<std::string>{});
  // A file that does not exist gives an empty list rather than an error.
  EXPECT_EQ(list_processes_holding(dir.file("missing.ibt")), std::vector<std::string>{});
}

TEST(Utf16Lossy, DecodesAndReplacesUnpairedSurrogates) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::u16string in;
    std::string out;
  };
  // An unpaired surrogate of either kind turns into U+FFFD, encoded as EF BF BD; in the last
  // surrogate case the first high surrogate has no low partner, while the next high surrogate
  // pairs with the following low one. A zero unit is kept as a zero byte: only the holder-name
  // conversion cuts at zero.
  const std::vector<Case> cases = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string{char16_t(0xD83D)}, fffd},
      {std::u16string{char16_t(0xDE00)}, fffd},
      {std::u16string{char16_t(0xD83D), u'x'}, fffd + "x"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, fffd + fffd},
      {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, fffd + "\xF0\x9F\x98\x80"},
      {std::u16string{u'a', char16_t(0), u'b'}, std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    // The case's index is worked out from its address, since the cases carry no label.
    EXPECT_EQ(utf16_lossy(c.in), c.out) << "case " << (&c - cases.data());
  }
}

TEST(SamePath, ComparesComponentByComponent) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Repeated and trailing separators do not count, but case does, extensions included, and a
  // leading separator makes an absolute path that differs from the relative one.
  std::vector<Case> cases = {
      {"a/b", "a/b", true},
      {"a/b/", "a/b", true},
      {"a//b", "a/b", true},
      {"/a/b", "/a//b/", true},
      {"", "", true},
      {"a/B", "a/b", false},
      {"a/b", "a/b/c", false},
      {"/a/b", "a/b", false},
      {"a/b.ibt", "a/b.IBT", false},
  };
  if (test::is_windows_build()) {
    cases.push_back({"C:\\t\\a.ibt", "C:/t/a.ibt", true});
    cases.push_back({"C:\\t\\\\a.ibt\\", "C:\\t\\a.ibt", true});
  } else {
    cases.push_back({"a\\b", "a/b", false});  // a backslash is part of a Linux name
  }
  // Each pair is checked in both orders, so same_path must be symmetric.
  for (const Case& c : cases) {
    EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(same_path(c.b, c.a), c.same) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace revaz::platform
