// The ibt-lag command's main loop on a scripted system: clocks that move only when the loop
// sleeps, a folder listing and modification times the test sets, and small real .ibt files in a
// temporary folder for the tail and the summary.
#include "app/ibt_lag/ibt_lag_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ibt_lag/ibt_summary.h"
#include "app/ibt_lag/locked_files.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "sdk/var_header.h"
#include "support/ibt_file.h"
#include "support/named_pipe.h"
#include "support/temp_dir.h"

namespace revaz::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::FolderEntry;
using platform::IoError;
using recording::RecordError;
using sdk::VarType;

// One second in nanoseconds. kWallStart is where the fake wall clock starts, in Unix nanoseconds,
// and entry times are set relative to it.
constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kWallStart = 1'750'000'000 * kSecond;

// ---------------------------------------------------------------------------------------------
// Test files: SessionTick (int, 0), SessionTime (double, 4), Lap (int, 12), IsOnTrack (bool, 16),
// then per wheel LF, RF, LR, RR: tempL, tempM, tempR, pressure (floats from 20 on).

constexpr uint64_t kSampleLen = 84;
// Wheel prefixes in layout order. Wheel w's four floats start at byte 20 + 16w, so RR's pressure
// sits at 80 and ends the 84-byte sample.
constexpr std::array<const char*, 4> kWheels{"LF", "RF", "LR", "RR"};

// Per-wheel values stored as float, the type their channels declare.
struct Tyre {
  float l = 0, m = 0, r = 0, pressure = 0;
};

// One record's values. A record defaults to lap 1 and on track, and its tick is its index in the
// file.
struct Rec {
  double time = 0;
  int32_t lap = 1;
  bool on_track = true;
  std::array<Tyre, 4> tyres{};
};

// Channels to leave out or give another type (a channel of the wrong type does not read).
struct Channels {
  // Omitted names leave the header, but their bytes stay in every sample. A retype changes only
  // the declared type, so offsets never shift.
  std::vector<std::string> omit;
  std::map<std::string, VarType> retype;
};

// Builds the full header list with fixed offsets, then drops omitted names and applies retypes.
// Since the offsets do not depend on what is kept, sample_of can always write all 84 bytes.
std::vector<sdk::VarHeader> vars_for(const Channels& channels) {
  std::vector<sdk::VarHeader> all = {test::var("SessionTick", VarType::Int, 0),
                                     test::var("SessionTime", VarType::Double, 4),
                                     test::var("Lap", VarType::Int, 12), test::var("IsOnTrack", VarType::Bool, 16)};
  for (size_t w = 0; w < kWheels.size(); ++w) {
    const std::string p = kWheels[w];
    const uint64_t at = 20 + 16 * w;
    all.push_back(test::var(p + "tempL", VarType::Float, at));
    all.push_back(test::var(p + "tempM", VarType::Float, at + 4));
    all.push_back(test::var(p + "tempR", VarType::Float, at + 8));
    all.push_back(test::var(p + "pressure", VarType::Float, at + 12));
  }
  std::vector<sdk::VarHeader> kept;
  for (sdk::VarHeader v : all) {
    if (std::find(channels.omit.begin(), channels.omit.end(), v.name) != channels.omit.end()) continue;
    if (auto it = channels.retype.find(v.name); it != channels.retype.end()) v.type = it->second;
    kept.push_back(v);
  }
  return kept;
}

// Lays one record out at the offsets vars_for declares: tick at 0, time at 4 and lap at 12. The
// on-track flag is one byte at 16, with 17 to 19 left zero, and 16 bytes per wheel follow.
std::vector<uint8_t> sample_of(const Rec& r, int32_t tick) {
  std::vector<uint8_t> b(kSampleLen);
  std::memcpy(&b[0], &tick, 4);
  std::memcpy(&b[4], &r.time, 8);
  std::memcpy(&b[12], &r.lap, 4);
  b[16] = r.on_track ? 1 : 0;
  for (size_t w = 0; w < 4; ++w) {
    const Tyre& t = r.tyres[w];
    std::memcpy(&b[20 + 16 * w], &t.l, 4);
    std::memcpy(&b[24 + 16 * w], &t.m, 4);
    std::memcpy(&b[28 + 16 * w], &t.r, 4);
    std::memcpy(&b[32 + 16 * w], &t.pressure, 4);
  }
  return b;
}

// A whole .ibt in memory, with 84-byte records whose ticks count up from 0. The default Channels
// keeps every channel with its own type.
std::vector<uint8_t> ibt_bytes(const std::vector<Rec>& records, const Channels& channels = {}) {
  test::IbtFile f;
  f.vars = vars_for(channels);
  f.buf_len = static_cast<int32_t>(kSampleLen);
  for (size_t i = 0; i < records.size(); ++i) f.records.push_back(sample_of(records[i], static_cast<int32_t>(i)));
  return f.bytes();
}

// The same tyres on every wheel, each wheel 10 degrees and 1 kPa above the one before.
std::array<Tyre, 4> tyres(float l, float m, float r, float pressure) {
  // For example, tyres(80, 81, 82, 170) gives LF 80/81/82 at 170, RF 90/91/92 at 171, and RR
  // 110/111/112 at 173.
  std::array<Tyre, 4> all{};
  for (size_t w = 0; w < 4; ++w) {
    const float up = 10.0f * static_cast<float>(w);
    all[w] = {l + up, m + up, r + up, pressure + static_cast<float>(w)};
  }
  return all;
}

// ---------------------------------------------------------------------------------------------
// The scripted system.

class FakeSystem {
 public:
  explicit FakeSystem(std::string folder) : folder_(std::move(folder)) {}

  // An entry of the folder listing, with the same time as its metadata.
  void add_entry(const std::string& name, int64_t modified, FolderEntry::Kind kind = FolderEntry::Kind::File) {
    // The listing and the metadata get the same time. A test clears modified_ns afterwards to make
    // the metadata unreadable.
    entries.push_back({name, kind, modified});
    modified_ns[path(name)] = modified;
  }
  std::string path(const std::string& name) const { return platform::path_in_folder(folder_, name); }

  // Runs the real loop on this object's callbacks. It returns only once cells.stop is set, by a
  // test hook or by the cap on pauses.
  void run(bool restart_each_lap) { run_ibt_lag_loop(folder_, restart_each_lap, cells, system()); }

  // Fake seconds since the run began, used as the time stamp of each printed text.
  double seconds() const { return std::chrono::duration<double>(steady - kSteadyStart).count(); }
  void stop() { cells.stop->store(true); }
  void set_live_lap(int32_t lap) { cells.live_lap->store(lap); }
  // The live time is kept as the double's bit pattern in an integer cell.
  void set_live_time(double t) { cells.live_session_time->store(std::bit_cast<uint64_t>(t)); }

  // Set by the test.
  LiveLapState cells;
  std::vector<FolderEntry> entries;
  // When set, every listing fails with error code 2.
  bool listing_fails = false;
  std::map<std::string, int64_t> modified_ns;
  // Both openers default to the real ones on the temporary folder. Locked-file tests replace them
  // so they fail while the file counts as held.
  std::function<recording::RecordResult<recording::IbtTail>(const std::string&)> open_tail =
      [](const std::string& p) { return recording::IbtTail::open(p); };
  FileOpener open_file = [](const std::string& p) { return platform::File::open_read(p); };
  // The holders reported for whatever path is asked about.
  std::vector<std::string> holders_list;
  // When set, every restart request fails with this text.
  std::optional<std::string> restart_error;
  // How far a requested sleep moves the clocks (the request itself by default).
  std::function<std::chrono::nanoseconds(std::chrono::milliseconds)> advance = [](auto d) { return d; };
  // Runs after every sleep, with the number of sleeps so far.
  std::function<void(size_t)> after_sleep = [](size_t) {};
  // Stops the loop when it returns true after a print.
  std::function<bool(const std::string&)> stop_after_print = [](const std::string&) { return false; };

  // What happened.
  std::string out;
  // A printed text with the fake second at which it was printed.
  struct Printed {
    double at;
    std::string text;
  };
  std::vector<Printed> printed;
  // Every pause the loop asked for, in order. Its length shows the state: 50 ms while following,
  // 500 ms between passes with nothing followed, and 2000 ms after an open error.
  std::vector<std::chrono::milliseconds> sleeps;
  int restarts = 0;
  // Calls to open_tail made by the loop, counted even when they fail.
  int tail_opens = 0;
  std::vector<std::string> holders_asked;

 private:
  // Start of the fake steady clock; seconds() measures from here.
  static constexpr Clock::time_point kSteadyStart = Clock::time_point{} + 1000h;

  // The callbacks capture this, so they are valid only while this FakeSystem lives. Time moves
  // only inside sleep, and both clocks move by the same amount.
  IbtLagSystem system() {
    IbtLagSystem s;
    s.now = [this] { return steady; };
    s.wall_now_unix_ns = [this] { return wall; };
    s.sleep = [this](std::chrono::milliseconds d) {
      sleeps.push_back(d);
      const auto moved = advance(d);
      steady += moved;
      wall += moved.count();
      after_sleep(sleeps.size());
      // A loop that never stops would hang the test, so after 20000 pauses it is failed and
      // stopped.
      if (sleeps.size() >= 20'000) {
        ADD_FAILURE() << "the loop did not stop; printed:\n" << out;
        stop();
      }
    };
    s.list_folder = [this](const std::string& f) -> platform::Expected<std::vector<FolderEntry>, IoError> {
      EXPECT_EQ(f, folder_);
      if (listing_fails) return platform::unexpected(IoError{2, "not found"});
      return entries;
    };
    // Looked up by full path, as add_entry stores it; an unknown path reads as missing metadata.
    s.modified_unix_ns = [this](const std::string& p) -> std::optional<int64_t> {
      if (auto it = modified_ns.find(p); it != modified_ns.end()) return it->second;
      return std::nullopt;
    };
    s.open_tail = [this](const std::string& p) {
      ++tail_opens;
      return open_tail(p);
    };
    s.open_file = [this](const std::string& p) { return open_file(p); };
    s.holders = [this](const std::string& p) {
      holders_asked.push_back(p);
      return holders_list;
    };
    s.send_restart = [this]() -> platform::Expected<void, std::string> {
      ++restarts;
      if (restart_error) return platform::unexpected(*restart_error);
      return {};
    };
    // stop_after_print is checked after the text is recorded, so the text that stops the run is
    // still in out.
    s.print = [this](std::string_view text) {
      out += text;
      printed.push_back({seconds(), std::string(text)});
      if (stop_after_print(std::string(text))) stop();
    };
    return s;
  }

  std::string folder_;
  Clock::time_point steady = kSteadyStart;
  int64_t wall = kWallStart;
};

// True when text begins with prefix, since rfind from position 0 can only match there.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The printed texts that begin with p, kept with their times.
std::vector<FakeSystem::Printed> starting_with(const std::vector<FakeSystem::Printed>& printed, const std::string& p) {
  std::vector<FakeSystem::Printed> kept;
  for (const auto& line : printed) {
    if (starts_with(line.text, p)) kept.push_back(line);
  }
  return kept;
}

const std::string kFollowing = "\u25cf Siguiendo ";
// Printed when a followed file stops growing and the loop looks for another.
const std::string kStopped = "\u25cb El archivo dej\u00f3 de crecer; buscando uno nuevo\u2026\n";

// ---------------------------------------------------------------------------------------------
// Step A: the restart broadcast.

TEST(IbtLagLoop, BroadcastsOnlyWhenAKnownLiveLapGoesUp) {
  // A lap cell holding INT32_MIN means the live lap is not known.
  constexpr int32_t kNone = INT32_MIN;
  auto asked = [](int32_t lap) { return "\u21bb Vuelta " + std::to_string(lap) + ": pedido a iRacing cerrar el .ibt\n"; };
  struct Case {
    const char* what;
    std::vector<int32_t> laps;  // the live lap at each pass
    bool experimental;
    std::optional<std::string> failure;
    int restarts;
    std::string printed;
  };
  // Only a rise from one known lap to another triggers a request, which names the new lap. An
  // unknown value in between, as in 5, none, 6, forgets the earlier lap. A failed request is
  // reported once and not repeated for the same lap.
  const std::vector<Case> cases = {
      {"3 then 4", {3, 4}, true, {}, 1, asked(4)},
      {"4 then 4", {4, 4}, true, {}, 0, ""},
      {"no value then 5", {kNone, 5}, true, {}, 0, ""},
      {"5 then 3", {5, 3}, true, {}, 0, ""},
      {"5 then 7: one broadcast naming 7", {5, 7}, true, {}, 1, asked(7)},
      {"a lap after a time without value", {5, kNone, 6}, true, {}, 0, ""},
      {"signed: -1 then 0", {-1, 0}, true, {}, 1, asked(0)},
      {"each rise once", {3, 4, 4, 5, 5}, true, {}, 2, asked(4) + asked(5)},
      {"a failing broadcast is reported once and not retried", {3, 4, 4}, true, "sin ventana", 1,
       "\u26a0 no pude enviar el comando a iRacing: sin ventana\n"},
      {"without the mode never", {3, 4, 5, 7}, false, {}, 0, ""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    FakeSystem sys(dir.path().string());
    sys.restart_error = c.failure;
    sys.set_live_lap(c.laps[0]);
    // Pass i sees laps[i]. The first value is set before the run and each later one after a pause,
    // and the loop stops after the last pass.
    sys.after_sleep = [&](size_t n) {
      if (n < c.laps.size()) {
        sys.set_live_lap(c.laps[n]);
      } else {
        sys.stop();
      }
    };
    sys.run(c.experimental);
    EXPECT_EQ(sys.restarts, c.restarts) << c.what;
    EXPECT_EQ(sys.out, c.printed) << c.what;
    // With nothing in the folder, each pass ends in a 500 ms pause.
    EXPECT_EQ(sys.sleeps, std::vector<std::chrono::milliseconds>(c.laps.size(), 500ms)) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Step C: following a file.

TEST(IbtLagLoop, StatusLineEverySecondUntilTheFileStopsGrowing) {
  // The file's newest record; the earlier one differs only in its time.
  Rec last;
  last.time = 1234.5;
  last.tyres = {Tyre{80.4f, 81.6f, 79.2f, 170.3f}, Tyre{90.0f, 91.0f, 92.0f, 171.0f},
                Tyre{70.0f, 71.0f, 72.0f, 160.0f}, Tyre{60.0f, 61.0f, 62.0f, 150.0f}};
  Rec earlier = last;
  earlier.time = 1234.4;
  // Temperatures are rounded to whole numbers, so 81.6 shows as 82 and 79.2 as 79. RR has its
  // pressure channel removed.
  const std::string wheels = "LF 80/82/79\u00b0C 170kPa | RF 90/91/92\u00b0C 171kPa | LR 70/71/72\u00b0C 160kPa | RR -";

  struct Case {
    const char* what;
    std::optional<double> live;
    std::string start;  // of every status line
  };
  // The lag is live time minus file time, as 1240.3 - 1234.5 = 5.8. An unknown live time shows NaN
  // in the same width, and a live time behind the file gives a negative lag.
  const std::vector<Case> cases = {
      {"live time not known yet", std::nullopt, "vivo      NaNs | ibt   1234.5s | demora   NaNs | "},
      {"live time known", 1240.3, "vivo   1240.3s | ibt   1234.5s | demora   5.8s | "},
      {"live behind the file", 1.0, "vivo      1.0s | ibt   1234.5s | demora -1233.5s | "},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    FakeSystem sys(dir.path().string());
    // A wheel with one channel missing shows only its prefix.
    test::write_file(sys.path("s.ibt"), ibt_bytes({earlier, last}, {{"RRpressure"}, {}}));
    // Written 2 s before the run starts, so the file counts as fresh.
    sys.add_entry("s.ibt", kWallStart - 2 * kSecond);
    if (c.live) sys.set_live_time(*c.live);
    // The run ends right after the file is given up.
    sys.stop_after_print = [](const std::string& text) { return text == kStopped; };
    sys.run(false);

    std::string expected = kFollowing + "s.ibt\n";
    for (int i = 0; i < 5; ++i) expected += c.start + wheels + "\n";
    expected += kStopped;
    EXPECT_EQ(sys.out, expected) << c.what;
    // At 1 s, 2 s, ..., 5 s after the record; at exactly 5 s without growth the file is still
    // followed, past it not.
    const auto status = starting_with(sys.printed, "vivo");
    ASSERT_EQ(status.size(), 5u) << c.what;
    for (size_t i = 0; i < status.size(); ++i) EXPECT_DOUBLE_EQ(status[i].at, 1.0 + static_cast<double>(i)) << c.what;
    EXPECT_DOUBLE_EQ(sys.printed.back().at, 5.05) << c.what;
    // There are 101 pauses of 50 ms. The check after the 100th, at 5.00 s, still follows the file;
    // the one after the 101st, at 5.05 s, gives it up.
    EXPECT_EQ(sys.sleeps, std::vector<std::chrono::milliseconds>(101, 50ms)) << c.what;
    // A single open serves the whole follow.
    EXPECT_EQ(sys.tail_opens, 1) << c.what;
  }
}

TEST(IbtLagLoop, FiveSecondsAndAMillisecondWithoutGrowthEndTheFollow) {
  test::TempDir dir;
  FakeSystem sys(dir.path().string());
  Rec r;
  r.time = 10.0;
  test::write_file(sys.path("s.ibt"), ibt_bytes({r}));
  sys.add_entry("s.ibt", kWallStart);
  // The first poll pause takes a millisecond longer than asked.
  sys.advance = [&](std::chrono::milliseconds d) -> std::chrono::nanoseconds { return sys.sleeps.size() == 1 ? d + 1ms : d; };
  sys.stop_after_print = [](const std::string& text) { return text == kStopped; };
  sys.run(false);
  // The 100th pause then ends at 5.001 s, past the 5 s limit, so the follow ends one pause sooner
  // than with exact pauses.
  EXPECT_DOUBLE_EQ(sys.printed.back().at, 5.001);
  EXPECT_EQ(sys.printed.back().text, kStopped);
  EXPECT_EQ(sys.sleeps.size(), 100u);
}

// A file without records is followed like any other but prints no status line before it is given
// up.
TEST(IbtLagLoop, NoStatusLineBeforeARecordIsHeld) {
  test::TempDir dir;
  FakeSystem sys(dir.path().string());
  test::write_file(sys.path("empty.ibt"), ibt_bytes({}));
  sys.add_entry("empty.ibt", kWallStart - kSecond);
  sys.stop_after_print = [](const std::string& text) { return text == kStopped; };
  sys.run(false);
  EXPECT_EQ(sys.out, kFollowing + "empty.ibt\n" + kStopped);
}

TEST(IbtLagLoop, AGrowingFileShowsItsNewestRecordAndIsFollowedAgainAtOnce) {
  test::TempDir dir;
  FakeSystem sys(dir.path().string());
  const std::string path = sys.path("g.ibt");
  Rec r;
  r.time = 100.0;
  r.tyres = tyres(80, 80, 80, 170);
  test::write_file(path, ibt_bytes({r}));
  sys.add_entry("g.ibt", kWallStart);
  sys.set_live_time(200.0);
  // The simulator appends a record every half second for the first 3 seconds.
  sys.after_sleep = [&](size_t n) {
    // n counts 50 ms pauses, so records arrive at n = 10, 20, ..., 60. They come half a second
    // apart up to 3 s, with session times 110 to 160.
    if (n % 10 == 0 && n <= 60) {
      Rec next = r;
      next.time = 100.0 + static_cast<double>(n);
      test::append_file(path, sample_of(next, static_cast<int32_t>(n)));
    }
  };
  int follows = 0;
  // Stops on the second "Siguiendo" line, when the file is taken up again.
  sys.stop_after_print = [&](const std::string& text) { return starts_with(text, kFollowing) && ++follows == 2; };
  sys.run(false);

  const auto status = starting_with(sys.printed, "vivo");
  std::vector<std::string> file_times;
  // The 14 characters from "ibt" cover the file-time field, as in "ibt    110.0s ".
  for (const auto& s : status) file_times.push_back(s.text.substr(s.text.find("ibt"), 14));
  // Each status line shows the record held before that second's pause: the one appended half a
  // second earlier while the file grows, then the last one.
  EXPECT_EQ(file_times, (std::vector<std::string>{"ibt    110.0s ", "ibt    130.0s ", "ibt    150.0s ", "ibt    160.0s ",
                                                  "ibt    160.0s ", "ibt    160.0s ", "ibt    160.0s ", "ibt    160.0s "}));
  EXPECT_EQ(status.back().text,
            "vivo    200.0s | ibt    160.0s | demora  40.0s | LF 80/80/80\u00b0C 170kPa | RF 90/90/90\u00b0C 171kPa | "
            "LR 100/100/100\u00b0C 172kPa | RR 110/110/110\u00b0C 173kPa\n");
  const auto stopped = starting_with(sys.printed, kStopped);
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_DOUBLE_EQ(stopped[0].at, 8.05);  // 5 s and a poll after the last growth at 3 s
  // The file is still fresh: it is followed again at once, with no pause between.
  EXPECT_DOUBLE_EQ(sys.printed.back().at, 8.05);
  EXPECT_EQ(sys.printed.back().text, kFollowing + "g.ibt\n");
  // The loop never paused at its 500 ms length between the two follows.
  for (auto d : sys.sleeps) EXPECT_EQ(d, 50ms);
}

TEST(IbtLagLoop, OnlyAFileWrittenLessThanThirtyWholeSecondsAgoIsFollowed) {
  struct Case {
    const char* what;
    std::optional<int64_t> age_ns;  // none: its metadata cannot be read
    bool followed;
  };
  // A file is followed only when its age is at least 0 and under 30 s. A time in the future or
  // missing metadata rules it out.
  const std::vector<Case> cases = {
      {"just written", 0, true},
      {"29.9 s ago", 29'900'000'000, true},
      {"a nanosecond short of 30 s", 30 * kSecond - 1, true},
      {"30 s ago", 30 * kSecond, false},
      {"30.5 s ago", 30'500'000'000, false},
      {"a nanosecond in the future", -1, false},
      {"an hour in the future", -3600 * kSecond, false},
      {"no metadata", std::nullopt, false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    FakeSystem sys(dir.path().string());
    test::write_file(sys.path("f.ibt"), ibt_bytes({Rec{}}));
    // The entry's time is the start minus the age, so a negative age puts it in the future.
    sys.add_entry("f.ibt", kWallStart - c.age_ns.value_or(0));
    if (!c.age_ns) sys.modified_ns.clear();
    // Either hook ends the run after the first pass, whichever fires first.
    sys.stop_after_print = [](const std::string&) { return true; };
    sys.after_sleep = [&](size_t) { sys.stop(); };
    sys.run(false);
    if (c.followed) {
      EXPECT_EQ(sys.out, kFollowing + "f.ibt\n") << c.what;
      EXPECT_EQ(sys.tail_opens, 1) << c.what;
    } else {
      EXPECT_EQ(sys.out, "") << c.what;
      EXPECT_EQ(sys.tail_opens, 0) << c.what;
      // A file that is not followed leaves only that pass's 500 ms pause.
      EXPECT_EQ(sys.sleeps, std::vector<std::chrono::milliseconds>{500ms}) << c.what;
    }
  }
}

TEST(IbtLagNewestFile, LatestWriteTimeAndTheLaterListedOnATie) {
  using Kind = FolderEntry::Kind;
  struct Case {
    const char* what;
    std::vector<FolderEntry> entries;
    std::optional<std::string> newest;
  };
  // The newest entry is chosen by listed time, and a tie goes to the one listed later. The
  // extension must be "ibt" in any case, folders are not skipped, and times before 1970 compare as
  // plain numbers.
  const std::vector<Case> cases = {
      {"the latest", {{"a.ibt", Kind::File, 5}, {"b.ibt", Kind::File, 7}, {"c.ibt", Kind::File, 6}}, "b.ibt"},
      {"equal times: the later listed", {{"a.ibt", Kind::File, 5}, {"b.ibt", Kind::File, 5}}, "b.ibt"},
      {"equal times, other order", {{"b.ibt", Kind::File, 5}, {"a.ibt", Kind::File, 5}}, "a.ibt"},
      {"the extension in any case", {{"A.IBT", Kind::File, 9}, {"b.ibt", Kind::File, 5}}, "A.IBT"},
      {"other names do not count",
       {{"x.ibt.bak", Kind::File, 9}, {"ibt", Kind::File, 9}, {"y.tlrc", Kind::File, 9}, {"b.ibt", Kind::File, 1}},
       "b.ibt"},
      {"entries are not filtered by kind", {{"b.ibt", Kind::File, 1}, {"d.ibt", Kind::Folder, 2}}, "d.ibt"},
      {"before 1970", {{"a.ibt", Kind::File, -5}, {"b.ibt", Kind::File, -7}}, "a.ibt"},
      {"no .ibt", {{"x.txt", Kind::File, 1}}, std::nullopt},
      {"an empty folder", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Only the listing is supplied, so the entries' listed times decide.
    IbtLagSystem s;
    s.list_folder = [&](const std::string&) -> platform::Expected<std::vector<FolderEntry>, IoError> {
      return c.entries;
    };
    const auto newest = find_newest_ibt("T", s);
    // The result is the full path inside the folder.
    EXPECT_EQ(newest, c.newest ? std::optional(platform::path_in_folder("T", *c.newest)) : std::nullopt) << c.what;
  }
  IbtLagSystem failing;
  failing.list_folder = [](const std::string&) -> platform::Expected<std::vector<FolderEntry>, IoError> {
    return platform::unexpected(IoError{2, "not found"});
  };
  // A failed listing gives no file.
  EXPECT_EQ(find_newest_ibt("T", failing), std::nullopt);
}

TEST(IbtLagLoop, OtherErrorsAreShownWithTheFullPathAndPauseTwoSeconds) {
  struct Case {
    const char* what;
    RecordError error;
    std::string text;
  };
  // A checksum-kind error that still carries I/O code 32, which must not count as a lock.
  RecordError checksum_32 = RecordError::checksum(recording::kIbtFormat, 0);
  checksum_32.io = IoError{32, "sharing violation"};
  // Other errors print the full path and the message, with "(os error N)" added when there is an
  // OS code, then pause 2 s. No holders are asked, since the file is not taken as locked.
  const std::vector<Case> cases = {
      {"access denied", RecordError(IoError{5, "Acceso denegado."}), "Acceso denegado. (os error 5)"},
      {"an I/O error without an OS code", RecordError(IoError{0, "sharing violation"}), "sharing violation"},
      {"not an .ibt", RecordError::invalid_format(recording::kIbtFormat, "short header"),
       "invalid ibt file: short header"},
      {"code 32 in a record error of another kind", checksum_32, "checksum mismatch in ibt file at byte 0"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    FakeSystem sys(dir.path().string());
    sys.add_entry("x.ibt", kWallStart - kSecond);
    sys.open_tail = [&](const std::string&) -> recording::RecordResult<recording::IbtTail> {
      return platform::unexpected(c.error);
    };
    // Stopped after the second pause, so the error is printed on each of the two passes.
    sys.after_sleep = [&](size_t n) {
      if (n == 2) sys.stop();
    };
    sys.run(false);
    const std::string line = "\u26a0 " + sys.path("x.ibt") + ": " + c.text + "\n";
    EXPECT_EQ(sys.out, line + line) << c.what;
    EXPECT_EQ(sys.sleeps, (std::vector<std::chrono::milliseconds>{2000ms, 2000ms})) << c.what;
    EXPECT_TRUE(sys.holders_asked.empty()) << c.what;
  }
}

// The newest entry may be a named pipe: opening it must not wait for a writer, and it is shown as
// any other file that cannot be read.
TEST(IbtLagLoop, ANamedPipeIsShownAsAnErrorWithoutWaiting) {
  test::TempDir dir;
  FakeSystem sys(dir.path().string());
  // Skipped where the file system cannot make named pipes.
  if (!test::make_named_pipe(sys.path("x.ibt"))) GTEST_SKIP() << "no named pipes in the file system";
  // Entry kind is not a filter, so the pipe is still picked as the newest .ibt.
  sys.add_entry("x.ibt", kWallStart - kSecond, FolderEntry::Kind::Other);
  sys.after_sleep = [&](size_t n) {
    if (n == 2) sys.stop();
  };
  sys.run(false);
  const std::string line = "\u26a0 " + sys.path("x.ibt") + ": not a regular file\n";
  EXPECT_EQ(sys.out, line + line);
  // Each pass pauses 2 s, as for any other error.
  EXPECT_EQ(sys.sleeps, (std::vector<std::chrono::milliseconds>{2000ms, 2000ms}));
}

// ---------------------------------------------------------------------------------------------
// Locked files: reported once, waited for, summarised once released, never followed again.

struct LockedScript {
  test::TempDir dir;
  // Members initialise in declaration order: dir first, then sys on its folder, then path inside
  // it. That order must stay.
  FakeSystem sys{dir.path().string()};
  std::string path = sys.path("locked.ibt");
  bool locked = true;

  explicit LockedScript(const std::vector<uint8_t>& content) {
    test::write_file(path, content);
    sys.add_entry("locked.ibt", kWallStart - 2'300'000'000);  // written 2.3 s before the first pass
    // While locked, both openers fail with OS code 32, which the loop treats as a sharing
    // violation. Once unlocked they open the real file.
    sys.open_tail = [this](const std::string& p) -> recording::RecordResult<recording::IbtTail> {
      if (locked) return platform::unexpected(RecordError(IoError{32, "sharing violation"}));
      return recording::IbtTail::open(p);
    };
    sys.open_file = [this](const std::string& p) -> platform::Expected<platform::File, IoError> {
      if (locked) return platform::unexpected(IoError{32, "sharing violation"});
      return platform::File::open_read(p);
    };
  }
  // Unlocks after `unlock_after` pauses and stops after `passes` pauses.
  void run(size_t unlock_after, size_t passes) {
    // n counts pauses, each 500 ms while the file is pending, so n = 4 is at 2.0 s.
    sys.after_sleep = [this, unlock_after, passes](size_t n) {
      if (n == unlock_after) locked = false;
      if (n == passes) sys.stop();
    };
    sys.run(false);
  }
};

const std::string kWaiting =
    "   Espero a que se cierre (al volver al box o, en modo experimental, al terminar la vuelta).\n";

// The two lines printed once, when a file is first found locked, with the holders as shown.
std::string locked_lines(const std::string& holders) {
  return "\U0001F512 locked.ibt est\u00e1 bloqueado mientras se escribe. Lo tiene abierto: " + holders + "\n" + kWaiting;
}

// Four records of lap 2, one second apart. LF's left temperature runs 80, 82, 84, 86, and its
// pressure 170 to 173.
std::vector<Rec> small_lap() {
  std::vector<Rec> records(4);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].time = 50.0 + static_cast<double>(i);
    records[i].lap = 2;
    records[i].tyres = tyres(80.0f + 2.0f * static_cast<float>(i), 81, 82, 170.0f + static_cast<float>(i));
  }
  return records;
}

// The averages come from the four on-track records, with the last pressure. For LF that is
// (80+82+84+86)/4 = 83 and 173 kPa; each later wheel is 10 degrees and 1 kPa higher.
const std::string kSmallLapSummary =
    "   4 registros; vuelta 2 (4 registros en pista)\n"
    "   LF: 83/81/82 \u00b0C promedio \u00b7 173 kPa al cerrar\n"
    "   RF: 93/91/92 \u00b0C promedio \u00b7 174 kPa al cerrar\n"
    "   LR: 103/101/102 \u00b0C promedio \u00b7 175 kPa al cerrar\n"
    "   RR: 113/111/112 \u00b0C promedio \u00b7 176 kPa al cerrar\n";

TEST(IbtLagLocked, ReportedOnceThenReleasedSummarisedAndNeverFollowedAgain) {
  struct Case {
    const char* what;
    std::vector<std::string> holders;
    std::string shown;
  };
  // Holders are joined with ", ", and an empty list shows "(desconocido)".
  const std::vector<Case> cases = {
      {"holders named", {"iRacingSim64DX11.exe (pid 4242)", "Otro (pid 7)"}, "iRacingSim64DX11.exe (pid 4242), Otro (pid 7)"},
      {"nobody listed", {}, "(desconocido)"},
  };
  for (const Case& c : cases) {
    LockedScript script(ibt_bytes(small_lap()));
    script.sys.holders_list = c.holders;
    // Passes at 0, 0.5, 1.0 and 1.5 s find it locked; the one at 2.0 s finds it released.
    script.run(4, 8);
    // The 4.3 s is the 2.3 s age at the first pass plus the 2.0 s until release. The wait of 2 s
    // runs from when the file was first seen locked.
    const std::string released =
        "\u2714 locked.ibt liberado (4.3 s despu\u00e9s de su \u00faltima escritura; esper\u00e9 2 s)\n";
    EXPECT_EQ(script.sys.out, locked_lines(c.shown) + released + kSmallLapSummary) << c.what;
    // Holders are asked once, when the lock is first seen, not on every pass.
    EXPECT_EQ(script.sys.holders_asked, std::vector<std::string>{script.path}) << c.what;
    EXPECT_EQ(script.sys.tail_opens, 4) << c.what << ": a released file is not opened again, though newest and fresh";
    // All eight pauses are 500 ms, before and after the release.
    EXPECT_EQ(script.sys.sleeps, std::vector<std::chrono::milliseconds>(8, 500ms)) << c.what;
  }
}

TEST(IbtLagLocked, AFileThatNeverOpensAgainStaysPendingSilently) {
  LockedScript script(ibt_bytes(small_lap()));
  // Never unlocked: every pass tries to open the file again, but the lock is reported and the
  // holders asked only once.
  script.run(SIZE_MAX, 40);
  EXPECT_EQ(script.sys.out, locked_lines("(desconocido)"));
  EXPECT_EQ(script.sys.holders_asked.size(), 1u);
  EXPECT_EQ(script.sys.tail_opens, 40);
}

TEST(IbtLagLocked, SinceWriteIsZeroWhenTheModificationTimeIsUnknownOrAhead) {
  struct Case {
    const char* what;
    std::optional<int64_t> modified_at_release;
  };
  const std::vector<Case> cases = {{"metadata gone", std::nullopt}, {"written after now", kWallStart + 60 * kSecond}};
  for (const Case& c : cases) {
    LockedScript script(ibt_bytes(small_lap()));
    // Released after the second pause, at 1.0 s, with its modification time removed or moved 60 s
    // ahead.
    script.sys.after_sleep = [&](size_t n) {
      if (n == 2) {
        script.locked = false;
        if (c.modified_at_release) {
          script.sys.modified_ns[script.path] = *c.modified_at_release;
        } else {
          script.sys.modified_ns.clear();
        }
      }
      if (n == 3) script.sys.stop();
    };
    script.sys.run(false);
    // Both cases show 0.0 s since the last write, and the wait is 1 s.
    EXPECT_EQ(script.sys.out, locked_lines("(desconocido)") +
                                  "\u2714 locked.ibt liberado (0.0 s despu\u00e9s de su \u00faltima escritura; esper\u00e9 1 s)\n" +
                                  kSmallLapSummary)
        << c.what;
  }
}

TEST(IbtLagLocked, AReleasedFileThatCannotBeReadIsReportedAndNotFollowed) {
  const std::string garbage = "not telemetry at all";
  LockedScript script(std::vector<uint8_t>(garbage.begin(), garbage.end()));
  // Unlocked after 2 pauses, at 1.0 s, so 2.3 + 1.0 gives 3.3 s since the write.
  script.run(2, 5);
  const std::string released =
      "\u2714 locked.ibt liberado (3.3 s despu\u00e9s de su \u00faltima escritura; esper\u00e9 1 s)\n";
  const std::string& out = script.sys.out;
  ASSERT_TRUE(starts_with(out, locked_lines("(desconocido)") + released)) << out;
  // After the release line comes one line naming the read error, whatever its text.
  const std::string rest = out.substr(locked_lines("(desconocido)").size() + released.size());
  EXPECT_TRUE(starts_with(rest, "   \u26a0 no pude leerlo: ")) << rest;
  EXPECT_EQ(rest.find('\n'), rest.size() - 1) << rest;
  EXPECT_GT(rest.size(), std::string("   \u26a0 no pude leerlo: \n").size()) << rest;
  // Two passes found it locked; the released file is not opened as a tail again.
  EXPECT_EQ(script.sys.tail_opens, 2);
}

TEST(IbtLagLocked, SharingViolationAnywhereInTheChain) {
  RecordError checksum_32 = RecordError::checksum(recording::kIbtFormat, 0);
  checksum_32.io = IoError{32, "x"};
  struct Case {
    const char* what;
    std::vector<ErrorLink> chain;
    bool lock;
  };
  // A lock is an IoError with OS code 32 anywhere in the chain, or a RecordError of kind Io with
  // that code. Texts never count, nor an IoError without an OS code, nor code 32 inside a
  // RecordError of another kind.
  const std::vector<Case> cases = {
      {"an I/O error with code 32", {IoError{32, "x"}}, true},
      {"further down, under context texts", {std::string("no pude abrir"), std::string("32"), IoError{32, "x"}}, true},
      {"after another I/O error", {IoError{5, "x"}, IoError{32, "x"}}, true},
      {"a record error of kind Io with code 32", {std::string("ctx"), RecordError(IoError{32, "x"})}, true},
      {"a record error of kind Io with code 5", {RecordError(IoError{5, "x"})}, false},
      {"a record error of another kind", {RecordError::invalid_format(recording::kIbtFormat, "x")}, false},
      {"another kind even with code 32 inside", {checksum_32}, false},
      {"an I/O error without an OS code", {IoError{0, "sharing violation"}}, false},
      {"an I/O error made from a message alone", {IoError::other("32")}, false},
      {"texts only", {std::string("sharing violation (os error 32)")}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_sharing_violation(c.chain), c.lock) << c.what;
}

TEST(IbtLagLocked, PartitionSplitsThePendingFilesByWhetherTheyOpen) {
  test::TempDir dir;
  const std::string locked = dir.file("a.ibt");
  const std::string open = dir.file("b.ibt");
  const std::string gone = dir.file("c.ibt");
  test::write_file(locked, std::vector<uint8_t>{1});
  test::write_file(open, std::vector<uint8_t>{2});
  const auto t1 = Clock::time_point{} + 10s;
  const auto t2 = Clock::time_point{} + 20s;
  const auto t3 = Clock::time_point{} + 30s;
  std::vector<PendingLockedFile> pending = {{locked, t1}, {open, t2}, {gone, t3}};
  std::vector<std::string> tried;
  // Files are tried in the order given, and the pending list is emptied.
  const PartitionedFiles parts = partition_locked_files(pending, [&](const std::string& p) {
    tried.push_back(p);
    if (p == locked) return platform::Expected<platform::File, IoError>(platform::unexpected(IoError{32, "x"}));
    return platform::File::open_read(p);
  });
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(tried, (std::vector<std::string>{locked, open, gone}));
  ASSERT_EQ(parts.released.size(), 1u);
  EXPECT_EQ(parts.released[0].path, open);
  // A released file keeps the time it was first seen.
  EXPECT_EQ(parts.released[0].first_seen, t2);
  ASSERT_EQ(parts.locked.size(), 2u);  // a file that no longer exists stays among the locked
  EXPECT_EQ(parts.locked[0].path, locked);
  EXPECT_EQ(parts.locked[0].first_seen, t1);
  EXPECT_EQ(parts.locked[1].path, gone);
}

// ---------------------------------------------------------------------------------------------
// The summary of a released file.

Rec rec(int32_t lap, bool on_track, std::array<Tyre, 4> t) {
  Rec r;
  r.lap = lap;
  r.on_track = on_track;
  r.tyres = t;
  return r;
}

// n copies of the same record.
std::vector<Rec> repeated(size_t n, const Rec& r) { return std::vector<Rec>(n, r); }

// Concatenates the groups in the order given.
std::vector<Rec> joined(std::initializer_list<std::vector<Rec>> parts) {
  std::vector<Rec> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The expected summary line of one wheel: average temperatures, then the closing pressure.
std::string wheel_line(const char* w, const std::string& temps, const std::string& pressure) {
  return std::string(w) + ": " + temps + " \u00b0C promedio \u00b7 " + pressure + " kPa al cerrar";
}

// One line per wheel, shown when no averages can be made.
std::vector<std::string> no_surface() {
  return {"LF: sin datos de superficie", "RF: sin datos de superficie", "LR: sin datos de superficie",
          "RR: sin datos de superficie"};
}

TEST(IbtLagSummary, LinesOfAReleasedFile) {
  // Each set of tyres is distinct, so a record counted from the wrong lap or while off track would
  // change the averages.
  const auto cool = tyres(50, 50, 50, 100);
  const auto warm = tyres(80, 81, 82, 170);
  const auto hot = tyres(1000, 1000, 1000, 999);
  std::vector<std::string> warm_lines = {wheel_line("LF", "80/81/82", "170"), wheel_line("RF", "90/91/92", "171"),
                                         wheel_line("LR", "100/101/102", "172"), wheel_line("RR", "110/111/112", "173")};
  // Puts the record-count line ahead of the four wheel lines.
  auto with_first = [](std::string first, std::vector<std::string> wheels) {
    wheels.insert(wheels.begin(), std::move(first));
    return wheels;
  };

  // Single-precision sums: 2^24 + 1 + 1 + 1 stays 2^24, so the average is 4194304 (in double it
  // would round to 4194305). The pressure is the last on-track record's, not the last record's.
  std::vector<Rec> precision = {rec(1, true, tyres(16777216, 50, 50, 160)), rec(1, true, tyres(1, 50, 50, 165)),
                                rec(1, true, tyres(1, 50, 50, 168)), rec(1, true, tyres(1, 50, 50, 170.4f)),
                                rec(1, false, hot), rec(7, true, hot)};

  struct Case {
    const char* what;
    std::vector<Rec> records;
    Channels channels;
    std::vector<std::string> lines;
  };
  // The lap shown is the one with the most records, on track or not, and a tie goes to the higher
  // lap. Averages use only its on-track records, so a lap with none has no surface data. Without a
  // readable Lap it shows "?" and every on-track record counts; without IsOnTrack every record
  // counts as on track.
  const std::vector<Case> cases = {
      {"no readable Lap: every record not off track",
       joined({repeated(3, rec(1, true, warm)), repeated(2, rec(2, false, hot))}),
       {{}, {{"Lap", VarType::Float}}},
       with_first("5 registros; vuelta ? (3 registros en pista)", warm_lines)},
      {"no Lap channel at all",
       joined({repeated(2, rec(1, true, warm)), repeated(1, rec(2, false, hot))}),
       {{"Lap"}, {}},
       with_first("3 registros; vuelta ? (2 registros en pista)", warm_lines)},
      {"laps 2 and 3 with 500 records each: 3",
       joined({repeated(500, rec(2, true, cool)), repeated(500, rec(3, true, warm))}),
       {},
       with_first("1000 registros; vuelta 3 (500 registros en pista)", warm_lines)},
      {"the tie goes to the higher lap wherever it lies",
       joined({repeated(500, rec(3, true, warm)), repeated(500, rec(2, true, cool))}),
       {},
       with_first("1000 registros; vuelta 3 (500 registros en pista)", warm_lines)},
      {"the lap with most records, not the highest",
       joined({repeated(501, rec(1, true, warm)), repeated(500, rec(2, true, cool))}),
       {},
       with_first("1001 registros; vuelta 1 (501 registros en pista)", warm_lines)},
      {"a negative lap", repeated(2, rec(-1, true, warm)), {}, with_first("2 registros; vuelta -1 (2 registros en pista)", warm_lines)},
      {"the chosen lap without records on track",
       joined({repeated(2, rec(4, true, warm)), repeated(3, rec(5, false, warm))}),
       {},
       with_first("5 registros; vuelta 5 (0 registros en pista)", no_surface())},
      {"no IsOnTrack: every record of the lap counts",
       joined({repeated(3, rec(1, false, warm)), repeated(1, rec(2, false, hot))}),
       {{"IsOnTrack"}, {}},
       with_first("4 registros; vuelta 1 (3 registros en pista)", warm_lines)},
      {"temperatures without a pressure channel",
       repeated(2, rec(1, true, warm)),
       {{"LFpressure"}, {}},
       {"2 registros; vuelta 1 (2 registros en pista)", wheel_line("LF", "80/81/82", "?"), warm_lines[1], warm_lines[2],
        warm_lines[3]}},
      {"a pressure that does not read",
       repeated(2, rec(1, true, warm)),
       {{}, {{"RRpressure", VarType::Int}}},
       {"2 registros; vuelta 1 (2 registros en pista)", warm_lines[0], warm_lines[1], warm_lines[2],
        wheel_line("RR", "110/111/112", "?")}},
      {"a wheel missing one temperature, another with one unreadable",
       repeated(2, rec(1, true, warm)),
       {{"RFtempM"}, {{"LRtempR", VarType::Int}}},
       {"2 registros; vuelta 1 (2 registros en pista)", warm_lines[0], "RF: sin datos de superficie",
        "LR: sin datos de superficie", warm_lines[3]}},
      {"single-precision averages, pressure of the last record on track", precision, {},
       {"6 registros; vuelta 1 (4 registros en pista)", wheel_line("LF", "4194304/50/50", "170"),
        wheel_line("RF", "4194315/60/60", "171"), wheel_line("LR", "4194324/70/70", "172"),
        wheel_line("RR", "4194335/80/80", "173")}},
      {"an empty file", {}, {}, with_first("0 registros; vuelta ? (0 registros en pista)", no_surface())},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.file("r.ibt");
    test::write_file(path, ibt_bytes(c.records, c.channels));
    // The real opener, so the file just written is the one read.
    auto lines = summarize_released_ibt(path, [](const std::string& p) { return platform::File::open_read(p); });
    ASSERT_TRUE(lines) << c.what;
    EXPECT_EQ(*lines, c.lines) << c.what;
  }
}

TEST(IbtLagSummary, TheFilesOrTheReadersErrorComesBack) {
  test::TempDir dir;
  auto opener = [](const std::string& p) { return platform::File::open_read(p); };
  // A missing file comes back as an IoError at the head of the chain, marked not found.
  auto missing = summarize_released_ibt(dir.file("missing.ibt"), opener);
  ASSERT_FALSE(missing);
  ASSERT_FALSE(missing.error().empty());
  const auto* io = std::get_if<IoError>(&missing.error().front());
  ASSERT_NE(io, nullptr);
  EXPECT_TRUE(io->not_found());

  const std::string garbage = dir.file("garbage.ibt");
  // 200 bytes of 0xEE open fine but do not read as an .ibt, so the chain starts with a
  // RecordError.
  test::write_file(garbage, std::vector<uint8_t>(200, 0xEE));
  auto unreadable = summarize_released_ibt(garbage, opener);
  ASSERT_FALSE(unreadable);
  ASSERT_FALSE(unreadable.error().empty());
  EXPECT_NE(std::get_if<RecordError>(&unreadable.error().front()), nullptr);
}

}  // namespace
}  // namespace revaz::app
