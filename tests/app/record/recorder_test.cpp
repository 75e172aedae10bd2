/*
 * Tests the recorder and the helpers it uses to name and create files. The pure helpers are
 * checked one table at a time: slugs, track name parts, the facts read from a session text, file
 * names, time stamps and numbered names. RecorderTest then drives one Recorder by calling on_event
 * with StreamEvents. Its RecorderEnvironment hands the recorder a steady clock and a wall clock,
 * both held in fields the test moves, and a print function that collects the console text. Each
 * recording is then read back from disk, and its events are compared in a short form along with
 * the console text and the trailer.
 */
#include "app/record/recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/console_text.h"
#include "app/record/recording_file.h"
#include "app/record/session_identity.h"
#include "platform/folder.h"
#include "platform/local_time.h"
#include "recording/tlrc/tlrc_format.h"
#include "support/stream_events.h"
#include "support/synthetic_telemetry.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/tlrc_files.h"

namespace revaz::app {
namespace {

using test::fs_path;
using test::session_event;

using namespace std::chrono_literals;
using recording::ByteBlock;
using recording::StreamEvent;
using TimePoint = std::chrono::steady_clock::time_point;

// The fixed wall time that file names and Meta.createdUnix are built from, unless a test moves
// `wall`.
constexpr std::time_t kStart = 1700000000;

// Builds a small session text with the keys the recorder reads: TrackName, SessionID, SubSessionID
// and SimMode. TrackDisplayName is always the same here.
std::string session_text(const std::string& track, int32_t session_id = 11, int32_t subsession_id = 22,
                         const std::string& sim_mode = "full") {
  std::string text = "WeekendInfo:\n TrackName: " + track + "\n TrackDisplayName: Pista de prueba\n";
  text += " SessionID: " + std::to_string(session_id) + "\n SubSessionID: " + std::to_string(subsession_id) + "\n";
  text += " SimMode: " + sim_mode + "\n";
  return text;
}

// Two variables, Speed as a float at byte 0 and Gear as an int at byte 4, in samples of 16 bytes
// at 60 ticks per second by default. A different sample_len gives a layout whose frames must have
// that length.
StreamEvent layout_event(uint64_t sample_len = 16, int32_t tick_rate = 60) {
  std::vector<sdk::VarHeader> vars = {{sdk::VarType::Float, 0, 1, false, "Speed", "", "m/s"},
                                      {sdk::VarType::Int, 4, 1, false, "Gear", "", ""}};
  return StreamEvent::layout(sdk::Layout::make(std::move(vars), tick_rate, sample_len));
}

// Samples of the layout above unless a test gives another length.
StreamEvent frame_event(uint32_t tick, size_t len = 16) { return test::patterned_frame_event(tick, len); }

// A recorder over a fresh folder, a clock the test moves and a console it reads.
class RecorderTest : public ::testing::Test {
 protected:
  // recorder is declared after dir, now, wall and console, so all of them exist before folder()
  // and environment() run here. environment() also creates the output folder that the recorder
  // writes into.
  RecorderTest() : recorder(folder(), 10, environment()) {}

  std::string folder() const { return dir.file("out"); }
  // Each lambda captures `this`, so when a test changes `now` or `wall` the recorder sees the new
  // value on its next call.
  RecorderEnvironment environment() {
    std::filesystem::create_directories(fs_path(dir.file("out")));
    RecorderEnvironment env;
    env.now = [this] { return now; };
    env.wall_now = [this] { return wall; };
    env.print = [this](std::string_view text) { console += text; };
    return env;
  }
  // ASSERT_TRUE inside this void helper returns only from feed. The test goes on after a failed
  // event and is still marked failed.
  void feed(const StreamEvent& event) {
    AppResult r = recorder.on_event(event);
    ASSERT_TRUE(r) << r.error().message();
  }
  void feed_all(std::initializer_list<StreamEvent> events) {
    for (const auto& e : events) feed(e);
  }
  // The path a recording started at wall time `at` gets.
  std::string path_for(const std::string& name_part, const std::string& source, std::time_t at = kStart,
                       const std::string& suffix = "") {
    // The name comes from the same helpers the recorder uses. A suffix goes in before ".tlrc",
    // which is 5 characters: "x_spa_live.tlrc" with "_2" becomes "x_spa_live_2.tlrc".
    std::string name = recording_file_name(file_time_stamp(at), name_part, source);
    if (!suffix.empty()) name = name.substr(0, name.size() - 5) + suffix + ".tlrc";
    return platform::path_in_folder(folder(), name);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fs_path(folder()))) {
      names.push_back(test::utf8_of(entry.path().filename()));
    }
    // Sorted so that tests can compare the listing in a fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Kinds and contents of a recording's events, in a short form.
  std::vector<std::string> contents(const std::string& path) {
    auto reader = test::open_recording(path);
    if (!reader) {
      ADD_FAILURE() << path << ": " << reader.error().message();
      return {};
    }
    test::Replay replay = test::replay(*reader);
    if (replay.error) ADD_FAILURE() << replay.error->message();
    std::vector<std::string> out;
    for (const auto& e : replay.events) {
      // Each event is reduced to its kind plus a key number: the sample length of a layout, the
      // update number of a session text, the tick of a frame.
      if (const auto* l = e.get_if<StreamEvent::Layout>()) out.push_back("layout " + std::to_string(l->layout->sample_len()));
      if (const auto* s = e.get_if<StreamEvent::SessionInfo>()) out.push_back("session " + std::to_string(s->update));
      if (const auto* f = e.get_if<StreamEvent::Frame>()) {
        // A frame whose bytes differ from the pattern frame_event makes for its tick and length is
        // marked "(other bytes)", so the comparison also catches samples that are wrong.
        const bool same = std::vector<uint8_t>(f->sample.bytes().begin(), f->sample.bytes().end()) ==
                          test::patterned_sample(f->tick, f->sample.size());
        out.push_back("frame " + std::to_string(f->tick) + (same ? "" : " (other bytes)"));
      }
    }
    return out;
  }
  static bool finished(const std::string& path) {
    std::vector<uint8_t> bytes = test::read_file(path);
    // A finished recording ends with the 8-byte trailer tag. A file that was dropped or is still
    // open does not.
    return bytes.size() >= 8 && std::equal(bytes.end() - 8, bytes.end(), recording::kTlrcTrailerTag.begin());
  }

  test::TempDir dir;
  // A steady-clock start that tests move forward with `now += ...`.
  TimePoint now = TimePoint(10h);
  std::time_t wall = kStart;
  std::string console;
  Recorder recorder;
};

TEST(Slugify, OneCharacterPerCharacter) {
  struct Case {
    std::string text;
    std::string slug;
  };
  // Each UTF-8 character outside a-z and 0-9 becomes one hyphen, whatever its byte length.
  // Upper-case ASCII is lowered, and nothing is trimmed or collapsed. A stray byte such as 0xff
  // counts as one character.
  const Case cases[] = {
      {"Road America", "road-america"},
      {"N\xc3\xbcrburgring", "n-rburgring"},              // a two-byte letter: one hyphen
      {"spa 2024", "spa-2024"},
      {"ABCxyz09", "abcxyz09"},
      {"  monza  ", "--monza--"},                        // nothing trimmed or collapsed
      {"a--b", "a--b"},
      {"\xe6\x9d\xb1\xe4\xba\xac", "--"},                // three-byte characters
      {"\xf0\x9f\x8f\x81x", "-x"},                       // a four-byte character
      {"a\xff" "b", "a-b"},                              // a byte that is not UTF-8: one character
      {"", ""},
      {"Z@[`{", "z----"},                                // the neighbours of the ranges
  };
  for (const auto& c : cases) EXPECT_EQ(slugify(c.text), c.slug) << c.text;
}

TEST(TrackNamePart, HyphensOnlyBecomePista) {
  struct Case {
    std::string track;
    std::string part;
  };
  // A slug made only of hyphens, or an empty one as for "...", becomes "pista". A slug with any
  // letter or digit is kept as it is, hyphens included.
  const Case cases[] = {
      {"Road America", "road-america"}, {"!!!", "pista"}, {"...", "pista"},
      {"\xc3\x96", "pista"},  // a single letter outside a-z
      {"-", "pista"},         {"-a-", "-a-"},           {"7", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(track_name_part(c.track), c.part) << c.track;
}

TEST(SessionTextFacts, IdentityNameAndSource) {
  struct Case {
    const char* what;
    std::string text;
    SessionIdentity identity;
    std::optional<std::string> name_part;
    std::string source;
  };
  // The identity is SessionID, SubSessionID and SimMode, and a missing key reads as 0 or "". The
  // source is "replay" for SimMode "replay" in any case, and "live" otherwise.
  const Case cases[] = {
      {"live", session_text("Road America", 5, 7), {5, 7, "full"}, "road-america", "live"},
      {"replay in any case", session_text("monza full", 5, 7, "Replay"), {5, 7, "Replay"}, "monza-full", "replay"},
      {"REPLAY", session_text("x", 0, 0, "REPLAY"), {0, 0, "REPLAY"}, "x", "replay"},
      {"blank track name", session_text("'   '", 1, 2), {1, 2, "full"}, std::nullopt, "live"},
      {"no-break spaces only", session_text("\xc2\xa0\xc2\xa0", 1, 2), {1, 2, "full"}, std::nullopt, "live"},
      {"punctuation only", session_text("'!?.'", 1, 2), {1, 2, "full"}, "pista", "live"},
      {"no track name", "WeekendInfo:\n SessionID: 3\n", {3, 0, ""}, std::nullopt, "live"},
      {"keys missing", "WeekendInfo:\n TrackName: spa\n", {0, 0, ""}, "spa", "live"},
      {"does not parse", "WeekendInfo: [\n", {0, 0, ""}, "pista", "live"},
      {"empty text: not one document", "", {0, 0, ""}, "pista", "live"},
  };
  for (const auto& c : cases) {
    SessionTextFacts facts = read_session_text_facts(c.text);
    EXPECT_EQ(facts.identity, c.identity) << c.what;
    EXPECT_EQ(facts.name_part, c.name_part) << c.what;
    EXPECT_EQ(facts.source, c.source) << c.what;
  }
  // The identity keeps SimMode's case, so "Replay" and "replay" are different identities even
  // though both are replay sources.
  EXPECT_NE((SessionIdentity{1, 2, "Replay"}), (SessionIdentity{1, 2, "replay"}));
}

TEST(RecordingFileName, LocalTimeTrackAndSource) {
  EXPECT_EQ(recording_file_name("2024-03-09_18-05-01", "road-america", "live"), "2024-03-09_18-05-01_road-america_live.tlrc");
  // The times are kStart, one 365-day span after the epoch, and the current time.
  for (std::time_t t : {kStart, std::time_t{86400 * 365}, std::time(nullptr)}) {
    const std::string stamp = file_time_stamp(t);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(stamp, m, std::regex(R"((\d{4})-(\d\d)-(\d\d)_(\d\d)-(\d\d)-(\d\d))"))) << stamp;
    // The fields are the local time of t: turned back into a time they give t again.
    std::tm local = *platform::local_time(t);
    EXPECT_EQ(std::stoi(m[1]), local.tm_year + 1900);
    EXPECT_EQ(std::stoi(m[2]), local.tm_mon + 1);
    EXPECT_EQ(std::stoi(m[3]), local.tm_mday);
    std::tm back{};
    back.tm_year = std::stoi(m[1]) - 1900;
    back.tm_mon = std::stoi(m[2]) - 1;
    back.tm_mday = std::stoi(m[3]);
    back.tm_hour = std::stoi(m[4]);
    back.tm_min = std::stoi(m[5]);
    back.tm_sec = std::stoi(m[6]);
    // Copying tm_isdst from the local time lets mktime read the fields in the same daylight-saving
    // state, so an ambiguous hour cannot move the result by one hour.
    back.tm_isdst = local.tm_isdst;
    EXPECT_EQ(std::mktime(&back), t) << stamp;
  }
}

TEST(RecordingFile, ANameTakenGetsTheNextNumberAndTheOldFileIsLeftAlone) {
  struct Case {
    std::string name;
    uint32_t n;
    std::string numbered;
  };
  // The number goes in before the last ".tlrc". A name without that ending, such as "plain", just
  // gets "_2" appended.
  const Case cases[] = {
      {"a_live.tlrc", 2, "a_live_2.tlrc"}, {"a_live.tlrc", 12, "a_live_12.tlrc"},
      {"x.y.tlrc", 3, "x.y_3.tlrc"},       {"plain", 2, "plain_2"},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_file_name(c.name, c.n), c.numbered);

  test::TempDir dir;
  const std::string taken = "2024-03-09_18-05-01_spa_live.tlrc";
  const std::vector<uint8_t> old = {'k', 'e', 'e', 'p'};
  test::write_file(dir.file(taken), old);
  test::write_file(dir.file("2024-03-09_18-05-01_spa_live_3.tlrc"), old);
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    // The base name and "_3" already exist. The three calls take "_2", skip the taken "_3", then
    // take "_4" and "_5", and never reuse or overwrite a file.
    auto created = create_recording_file(dir.file("."), taken);
    ASSERT_TRUE(created) << created.error().message();
    paths.push_back(std::filesystem::path(fs_path(created->path)).filename().string());
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"2024-03-09_18-05-01_spa_live_2.tlrc", "2024-03-09_18-05-01_spa_live_4.tlrc",
                                             "2024-03-09_18-05-01_spa_live_5.tlrc"}));
  // The files that were already there keep their bytes.
  EXPECT_EQ(test::read_file(dir.file(taken)), old);
  EXPECT_EQ(test::read_file(dir.file("2024-03-09_18-05-01_spa_live_3.tlrc")), old);
}

TEST(RecordingFile, FailureNamesThePath) {
  test::TempDir dir;
  const std::string missing = dir.file("no-such-folder");
  auto created = create_recording_file(missing, "a.tlrc");
  ASSERT_FALSE(created);
  // The message starts with "no pude crear " and the folder, and also names the file. The OS error
  // is kept as its single cause.
  EXPECT_EQ(created.error().message().rfind("no pude crear " + missing, 0), 0u) << created.error().message();
  EXPECT_NE(created.error().message().find("a.tlrc"), std::string::npos);
  ASSERT_EQ(created.error().causes().size(), 1u);
  EXPECT_NE(created.error().causes()[0].find("os error"), std::string::npos) << created.error().causes()[0];
}

TEST_F(RecorderTest, OneRecordingFromSessionTextToFinish) {
  // The recording starts 1 s into the test. The status line at tick 112 comes 1 h later and shows
  // 1h 00m 00s, the time since that start, with 3 frames.
  now += 1s;
  feed_all({layout_event(), session_event(session_text("Road America")), frame_event(100), frame_event(106)});
  now += 1h;
  feed(frame_event(112));
  // Finishing writes the trailer and prints the saved line with the frame count and the file size
  // to one decimal.
  ASSERT_TRUE(recorder.finish_recording());
  EXPECT_FALSE(recorder.recording());

  const std::string path = path_for("road-america", "live");
  const uint64_t size = std::filesystem::file_size(fs_path(path));
  std::string expected = "\n● Grabando live → " + path + "\n";
  expected += "  1h 00m 00s | 3 frames | 0.0 MB\n";
  expected += "■ Guardado " + path + " (3 frames, " + fixed(megabytes(size), 1) + " MB)\n";
  EXPECT_EQ(console, expected);

  EXPECT_TRUE(finished(path));
  EXPECT_EQ(contents(path), (std::vector<std::string>{"layout 16", "session 1", "frame 100", "frame 106", "frame 112"}));
  auto reader = test::open_recording(path);
  ASSERT_TRUE(reader);
  // Meta holds the recorder name, kStart from the wall clock, the sim, the source from the session
  // text, the layout's 60 ticks per second and the recorder's 10 Hz.
  recording::Meta meta{"re-vaz 0.20.0", kStart, "iracing", "live", 60, 10};
  EXPECT_EQ(reader->meta(), meta);
}

TEST_F(RecorderTest, NothingIsRecordedWithoutALayoutOrAUsableTrackName) {
  // A session text before any layout starts nothing, and neither does a blank track name once a
  // layout exists. The frames that follow are dropped, and nothing is printed.
  feed_all({session_event(session_text("spa")), frame_event(1)});  // no layout yet
  feed_all({layout_event(), session_event(session_text("'  '"), 2), frame_event(2)});
  EXPECT_FALSE(recorder.recording());
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(console, "");
  // The layout kept from before and this usable text start the file. So its events are the layout,
  // session 3 and frame 3, and nothing from the earlier texts.
  feed_all({session_event(session_text("spa"), 3), frame_event(3)});
  ASSERT_TRUE(recorder.finish_recording());
  ASSERT_EQ(files().size(), 1u);
  EXPECT_EQ(contents(path_for("spa", "live")), (std::vector<std::string>{"layout 16", "session 3", "frame 3"}));
}

TEST_F(RecorderTest, SameIdentityKeepsTheFileAndAnotherOneStartsANewFile) {
  feed_all({layout_event(), session_event(session_text("spa", 1, 2)), frame_event(1)});
  // An extra key leaves SessionID, SubSessionID and SimMode unchanged, so the text goes into the
  // open file as its second revision.
  feed_all({session_event(session_text("spa", 1, 2) + " TrackCity: Stavelot\n", 2), frame_event(2)});
  // Another subsession in the same second: the name is taken, the next number is used.
  feed_all({session_event(session_text("spa", 1, 3), 3), frame_event(3)});
  ASSERT_TRUE(recorder.finish_recording());

  const std::string first = path_for("spa", "live");
  const std::string second = path_for("spa", "live", kStart, "_2");
  EXPECT_EQ(contents(first), (std::vector<std::string>{"layout 16", "session 1", "frame 1", "session 2", "frame 2"}));
  // The new file starts again with the current layout, then the text that opened it.
  EXPECT_EQ(contents(second), (std::vector<std::string>{"layout 16", "session 3", "frame 3"}));
  EXPECT_TRUE(finished(first));
  EXPECT_TRUE(finished(second));
  // Every start prints a blank line first, and each file's saved line comes before the next start.
  std::regex lines("\n● Grabando live → .*\n■ Guardado .* \\(2 frames, 0.0 MB\\)\n\n● Grabando live → .*_2.tlrc\n"
                   "■ Guardado .*_2.tlrc \\(1 frames, 0.0 MB\\)\n");
  EXPECT_TRUE(std::regex_match(console, lines)) << console;
}

TEST_F(RecorderTest, UnparsableTextsRecordAsPistaLiveUntilAnotherIdentity) {
  // A text that does not parse has the identity {0, 0, ""} and the name part "pista", so the file
  // is named pista_live.
  feed_all({layout_event(), session_event("WeekendInfo: [\n"), frame_event(1)});
  feed_all({session_event("::: not yaml :::\n  - [", 2), frame_event(2)});
  // Parsable, with the identity of an unparsable text: still the same recording.
  feed_all({session_event("WeekendInfo:\n TrackName: spa\n", 3), frame_event(3)});
  wall += 1;
  // SimMode "Replay" makes a new identity. Moving the wall clock by 1 s gives the new file its own
  // time stamp instead of a numbered name.
  feed_all({session_event(session_text("spa", 0, 0, "Replay"), 4), frame_event(4)});
  wall += 1;
  // "replay" differs from "Replay" only in case, yet it is still another identity and so another
  // file.
  feed_all({session_event(session_text("spa", 0, 0, "replay"), 5), frame_event(5)});
  ASSERT_TRUE(recorder.finish_recording());

  EXPECT_EQ(contents(path_for("pista", "live")),
            (std::vector<std::string>{"layout 16", "session 1", "frame 1", "session 2", "frame 2", "session 3", "frame 3"}));
  EXPECT_EQ(contents(path_for("spa", "replay", kStart + 1)), (std::vector<std::string>{"layout 16", "session 4", "frame 4"}));
  EXPECT_EQ(contents(path_for("spa", "replay", kStart + 2)), (std::vector<std::string>{"layout 16", "session 5", "frame 5"}));
  EXPECT_EQ(files().size(), 3u);
}

TEST_F(RecorderTest, ANewLayoutEndsTheFileAndTheNextTextStartsTheNext) {
  feed_all({layout_event(16), session_event(session_text("spa")), frame_event(1)});
  // A new layout finishes the open file at once, even though no other session text has arrived.
  feed(layout_event(24));
  EXPECT_FALSE(recorder.recording());
  EXPECT_EQ(console.substr(console.find("■")), "■ Guardado " + path_for("spa", "live") + " (1 frames, 0.0 MB)\n");
  // No session text has come since the new layout, so no recording is open and the frame goes
  // nowhere.
  feed(frame_event(2, 24));  // between the layout and its session text: dropped
  wall += 2;
  // The text has the same identity as before, but the new layout had closed that file. It starts a
  // second file whose stamp is 2 s later, with the new sample length of 24.
  feed_all({session_event(session_text("spa")), frame_event(3, 24)});
  ASSERT_TRUE(recorder.finish_recording());
  EXPECT_EQ(contents(path_for("spa", "live")), (std::vector<std::string>{"layout 16", "session 1", "frame 1"}));
  EXPECT_EQ(contents(path_for("spa", "live", kStart + 2)), (std::vector<std::string>{"layout 24", "session 1", "frame 3"}));
}

TEST_F(RecorderTest, ADisconnectionTellsItThenSavesAndForgetsTheLayout) {
  // With nothing open, a disconnection only prints its message.
  feed(StreamEvent::disconnected());
  EXPECT_EQ(console, "iRacing dejó de publicar datos.\n");
  console.clear();
  // With a file open, the message comes first and the saved line after it.
  feed_all({layout_event(), session_event(session_text("spa")), frame_event(1), StreamEvent::disconnected()});
  const std::string path = path_for("spa", "live");
  EXPECT_EQ(console, "\n● Grabando live → " + path + "\niRacing dejó de publicar datos.\n■ Guardado " + path +
                         " (1 frames, 0.0 MB)\n");
  EXPECT_TRUE(finished(path));
  // Without a layout, a session text starts nothing.
  feed_all({session_event(session_text("spa", 9, 9), 2), frame_event(2)});
  EXPECT_FALSE(recorder.recording());
  EXPECT_EQ(files().size(), 1u);
}

TEST_F(RecorderTest, StatusLinesAtMostEveryFiveSecondsWithTheTimeSinceTheStart) {
  // The status timer runs from the recorder's creation: after a long wait the first sample shows one.
  now += 3725s;
  feed_all({layout_event(), session_event(session_text("spa")), frame_event(1)});
  // Lines appear at most every 5 s. 4999 ms after the first line no line is printed, and 1 ms
  // later, exactly 5 s after it, the next one shows 3 frames.
  now += 4999ms;
  feed(frame_event(2));
  now += 1ms;
  feed(frame_event(3));
  // 3725 s after the start reads 1h 02m 05s. The last step lands exactly 100 h after the start,
  // and the hours are not limited to two digits.
  now += 3720s;
  feed(frame_event(4));
  now += 100h - 3725s;
  feed(frame_event(5));
  std::vector<std::string> status;
  std::istringstream lines(console);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  ", 0) == 0) status.push_back(line);
  }
  EXPECT_EQ(status, (std::vector<std::string>{"  0h 00m 00s | 1 frames | 0.0 MB", "  0h 00m 05s | 3 frames | 0.0 MB",
                                              "  1h 02m 05s | 4 frames | 0.0 MB", "  100h 00m 00s | 5 frames | 0.0 MB"}));
}

TEST_F(RecorderTest, SavedSizeIsTheFinishedFilesSize) {
  // Samples that do not compress, in a chunk still open when the recording ends: the size
  // before finishing leaves almost all of them out.
  std::mt19937 random(7);
  // Thirty frames of 200000 bytes each make 6,000,000 bytes. The seeded generator makes the same
  // bytes on every run.
  std::vector<uint8_t> noise(200000);
  feed_all({layout_event(noise.size()), session_event(session_text("spa"))});
  for (uint32_t tick = 0; tick < 30; ++tick) {
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    feed(StreamEvent::frame(ByteBlock::copy_of(noise), tick));
  }
  ASSERT_TRUE(recorder.finish_recording());
  const std::string path = path_for("spa", "live");
  const uint64_t size = std::filesystem::file_size(fs_path(path));
  // Above 5 MiB, 5 << 20 = 5242880 bytes, which shows that the random samples did not shrink much.
  ASSERT_GT(size, 5u << 20);
  const std::string line = console.substr(console.find("■"));
  // The saved line must show this final size, taken after the trailer is written.
  EXPECT_EQ(line, "■ Guardado " + path + " (30 frames, " + fixed(megabytes(size), 1) + " MB)\n");
}

TEST_F(RecorderTest, AWriterFailureDropsTheRecordingUnfinished) {
  feed_all({layout_event(16), session_event(session_text("spa"))});
  // Sixty frames of 16 bytes make the whole chunk that is already on disk when the later frame
  // fails.
  for (uint32_t tick = 1; tick <= 60; ++tick) feed(frame_event(tick));  // one whole chunk written
  // A frame of 8 bytes does not match the layout's 16. The writer's error comes back from
  // on_event, and the recording is dropped.
  AppResult r = recorder.on_event(frame_event(61, 8));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "invalid tlrc file: frame of 8 bytes, layout says 16");
  EXPECT_FALSE(recorder.recording());
  // Finishing afterwards succeeds and writes nothing, because no recording is left open.
  ASSERT_TRUE(recorder.finish_recording());  // nothing left to finish
  const std::string path = path_for("spa", "live");
  EXPECT_FALSE(finished(path));
  // 62 events: the layout, the session text and the 60 frames of the complete chunk. The file has
  // no trailer and no saved line is printed.
  EXPECT_EQ(contents(path).size(), 62u);  // the complete chunk is kept
  EXPECT_EQ(console.find("■"), std::string::npos);
}

TEST(Recorder, AFileThatCannotBeCreatedEndsWithTheContext) {
  test::TempDir dir;
  RecorderEnvironment env;
  env.now = [] { return TimePoint(1h); };
  env.wall_now = [] { return kStart; };
  std::string console;
  env.print = [&](std::string_view text) { console += text; };
  // The output folder does not exist and is never created here, and the sample rate is 60 instead
  // of 10.
  Recorder recorder(dir.file("missing"), 60, env);
  ASSERT_TRUE(recorder.on_event(layout_event()));
  // The layout alone creates nothing. The first usable session text tries to create the file and
  // fails with the folder in the message and one cause, and nothing is printed.
  AppResult r = recorder.on_event(session_event(session_text("spa")));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message().rfind("no pude crear " + dir.file("missing"), 0), 0u) << r.error().message();
  EXPECT_EQ(r.error().causes().size(), 1u);
  EXPECT_FALSE(recorder.recording());
  EXPECT_EQ(console, "");
}

}  // namespace
}  // namespace revaz::app
