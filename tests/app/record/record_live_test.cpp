// The record command end to end: the test simulator publishes telemetry in another process, and
// `re-vaz record` records it while the test changes the session text, the session identity and
// the connected bit, and then stops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/console_text.h"
#include "platform/folder.h"
#include "platform/shared_memory_publisher.h"
#include "recording/tlrc/tlrc_format.h"
#include "sdk/shared_memory_client.h"
#include "support/background_program.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_simulator.h"
#include "support/text_lines.h"
#include "support/tlrc_files.h"
#include "support/tool_path.h"

namespace revaz::app {
namespace {

using test::count_of;
using test::fs_path;
using test::lines_of;
using test::read_text;

using namespace std::chrono_literals;
using recording::StreamEvent;

// Views the string's bytes in place without copying them, so the span is only good while `text`
// lives and stays unchanged.
std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The session-info text an image publishes first: its session area up to the first zero byte.
std::string session_text_of(const test::SimImage& image) {
  // Reads the 32-bit values at bytes 16 and 20 of the image as the session area's length and
  // offset. When the area has no zero byte, find gives npos and substr keeps the whole area.
  const auto len = static_cast<size_t>(test::get_i32(image.memory, 16));
  const auto offset = static_cast<size_t>(test::get_i32(image.memory, 20));
  std::string text(image.memory.begin() + static_cast<ptrdiff_t>(offset),
                   image.memory.begin() + static_cast<ptrdiff_t>(offset + len));
  return text.substr(0, text.find('\0'));
}

// The text with its first "key: value" line's value replaced.
std::string with_value(const std::string& text, const std::string& key, const std::string& value) {
  // Searching with the leading space matches only a key that stands alone on its line. "
  // SubSessionID: " contains "SessionID: " but not " SessionID: ", so a SessionID change never
  // touches SubSessionID.
  const size_t at = text.find(" " + key + ": ");
  if (at == std::string::npos) throw std::runtime_error("no " + key + " in the session text");
  // `at` points at the space, so the value starts key.size() + 3 bytes later, after the space, the
  // key and ": ". For " SessionID: 5\n" at 0, `from` is 1 + 9 + 2 = 12, the '5'.
  const size_t from = at + key.size() + 3;
  // Only the rest of that line is replaced. The line must end with a newline, or the last substr
  // gets npos and throws std::out_of_range.
  return text.substr(0, from) + value + text.substr(text.find('\n', from));
}

// One published source. test_sim publishes it in another process, and the same data is loaded here
// as an image so that recorded samples can be checked byte for byte.
struct Published {
  const char* name;
  std::vector<std::string> sim_args;  // how test_sim publishes it
  test::SimImage image;
  std::string track_part;   // the track in file names
  std::string display_name; // what info shows as the track
};

Published monza() {
  return {"monza", {"--image", test::data_path("monza-live-memory.bin")},
          test::load_memory_image(test::data_path("monza-live-memory.bin")), "monza-full", "Autodromo Nazionale Monza"};
}

// This one gives test_sim an .ibt file instead of a memory image, and builds the image from the
// same file here.
Published spielberg() {
  return {"spielberg", {"--ibt", test::data_path("spielberg-short.ibt")},
          test::image_from_ibt(test::data_path("spielberg-short.ibt")), "spielberg-gp", "Red Bull Ring"};
}

// What the test reads back of one recording.
struct Recorded {
  // Frames counts the Frame events. The first and last ticks give the duration that check_info
  // expects.
  uint64_t frames = 0;
  std::vector<std::string> session_texts;
  uint32_t first_tick = 0;
  uint32_t last_tick = 0;
};

// Each test gets its own shared-memory prefix and temporary folder, so the simulator and the
// recorder of one test never see those of another.
class RecordLive : public ::testing::Test {
 protected:
  void TearDown() override {
    // The recorder goes first, so it is gone before the simulator finishes. The names left under
    // this test's prefix are then removed, even after a test stopped halfway.
    program.reset();  // killed when still running
    if (sim) sim->finish();
    platform::SharedMemoryPublisher::remove_leftover(prefix, sdk::SharedMemoryClient::kMappingName);
    platform::SharedMemoryPublisher::remove_leftover(prefix, sdk::SharedMemoryClient::kEventName);
  }

  // Starts test_sim with these arguments; false when it did not publish within the time.
  bool start_sim(std::vector<std::string> args, std::chrono::milliseconds timeout = 20s) {
    // The counter gives each start a new ready file, so a restart in the same test waits for its
    // own file and does not find the one the first start left.
    std::string ready = dir.file("ready" + std::to_string(++files_made));
    args.insert(args.end(), {"--prefix", prefix, "--ready", ready});
    sim = std::make_unique<test::ChildProcess>(test::tool_path("test_sim"), args);
    return test::wait_for_file(ready, timeout);
  }
  void stop_sim() {
    // The simulator is told to quit and must end well. Resetting it means TearDown does not finish
    // it a second time.
    sim->send("quit");
    EXPECT_TRUE(sim->finish()) << "test_sim failed";
    sim.reset();
  }
  // Sends a new session-info text.
  void set_session(const std::string& text) {
    // Each text is written to a new file, and its path is sent to test_sim, which publishes that
    // text.
    const std::string path = dir.file("session" + std::to_string(++files_made) + ".yaml");
    test::write_file(path, bytes_of(text));
    sim->send("set-session " + path);
  }

  void start_record() {
    // REVAZ_SHM_PREFIX points the recorder at this test's shared memory. "--hz 10" is the sample
    // rate that read_recording expects in Meta and in the tick spacing.
    program = std::make_unique<test::BackgroundProgram>(
        test::tool_path("re-vaz"), std::vector<std::string>{"record", "--out", out_dir, "--hz", "10"},
        test::BackgroundProgram::Environment{{"REVAZ_SHM_PREFIX", prefix}}, out_file, err_file);
  }
  std::string output() const { return read_text(out_file); }
  // Waits until the program has printed `needle` `count` times.
  bool wait_for_output(const std::string& needle, size_t count = 1, std::chrono::seconds timeout = 30s) {
    // Re-reads the whole output every 20 ms. On timeout it reports stdout and stderr and returns
    // false, so callers can ASSERT on the result.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (count_of(output(), needle) < count) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "no \"" << needle << "\" in:\n" << output() << "\nerrors:\n" << read_text(err_file);
        return false;
      }
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // The console lines without the status lines, whose form is checked on the way.
  std::vector<std::string> console_lines() {
    std::vector<std::string> kept;
    // A status line looks like "  0h 00m 05s | 3 frames | 0.0 MB". regex_match must cover the
    // whole line.
    const std::regex status(R"(  \d+h \d\dm \d\ds \| \d+ frames \| \d+\.\d MB)");
    for (const auto& line : lines_of(output())) {
      // A line starting with two spaces is a status line. How many there are depends on timing, so
      // they are dropped and only their form is checked.
      if (line.rfind("  ", 0) == 0) {
        EXPECT_TRUE(std::regex_match(line, status)) << line;
        continue;
      }
      kept.push_back(line);
    }
    return kept;
  }

  // Reads a recording back: its Meta, one layout first, the session texts, and every sample
  // equal to what the simulator published at its tick, the ticks thinned to 10 Hz.
  Recorded read_recording(const std::string& path, const Published& published) {
    Recorded r;
    auto reader = test::open_recording(path);
    if (!reader) {
      ADD_FAILURE() << path << ": " << reader.error().message();
      return r;
    }
    EXPECT_EQ(reader->meta().recorder, "re-vaz 0.20.0");
    EXPECT_EQ(reader->meta().sim, "iracing");
    EXPECT_EQ(reader->meta().source, "live");
    // The recording must say 60 ticks per second and 10 Hz samples, and it must be created between
    // the fixture's creation and now.
    EXPECT_EQ(reader->meta().tickRate, 60);
    EXPECT_EQ(reader->meta().sampleHz, 10u);
    EXPECT_GE(reader->meta().createdUnix, started_unix);
    EXPECT_LE(reader->meta().createdUnix, std::time(nullptr));
    test::Replay replay = test::replay(*reader);
    EXPECT_FALSE(replay.error) << replay.error->message();
    const std::vector<uint8_t> file = test::read_file(path);
    // A finished file ends with the 8-byte trailer tag.
    EXPECT_TRUE(file.size() > 8 && std::equal(file.end() - 8, file.end(), recording::kTlrcTrailerTag.begin()))
        << path << " was not finished";
    // The image's 32-bit value at byte 36 is used as the sample length. It is checked against the
    // layout and used to cut the expected sample for each tick.
    const int32_t buf_len = test::get_i32(published.image.memory, 36);
    int layouts = 0;
    std::optional<uint32_t> previous;
    for (size_t i = 0; i < replay.events.size(); ++i) {
      const StreamEvent& e = replay.events[i];
      if (const auto* l = e.get_if<StreamEvent::Layout>()) {
        ++layouts;
        // The single layout must be the first event, and layouts counts how many there were.
        EXPECT_EQ(i, 0u) << "the layout comes first";
        EXPECT_EQ(l->layout->sample_len(), static_cast<uint64_t>(buf_len));
      } else if (const auto* s = e.get_if<StreamEvent::SessionInfo>()) {
        r.session_texts.push_back(*s->text);
      } else if (const auto* f = e.get_if<StreamEvent::Frame>()) {
        const auto expected = test::sample_for_tick(published.image, static_cast<int32_t>(f->tick), buf_len);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), f->sample.bytes().begin(), f->sample.bytes().end()))
            << "the sample of tick " << f->tick << " differs from the published one";
        if (previous) {
          // At 60 ticks per second, 10 Hz keeps samples at least 6 ticks apart, as in ticks 100
          // and 106.
          EXPECT_GE(f->tick, *previous + 6) << "not thinned to 10 Hz";
        }
        if (r.frames == 0) r.first_tick = f->tick;
        r.last_tick = f->tick;
        previous = f->tick;
        ++r.frames;
      }
    }
    EXPECT_EQ(layouts, 1);
    EXPECT_GT(r.frames, 0u);
    return r;
  }

  // `re-vaz info` agrees with what the file holds.
  void check_info(const std::string& path, const Recorded& recorded, const std::string& track) {
    const std::string info_out = dir.file("info" + std::to_string(++files_made) + ".out");
    test::BackgroundProgram info(test::tool_path("re-vaz"), {"info", path}, {}, info_out, info_out + ".err");
    ASSERT_EQ(info.wait(60s), 0) << read_text(info_out + ".err");
    // Whole seconds at 60 ticks per second. Unsigned division drops the rest, so ticks 100 to 3759
    // give 3659 / 60 = 60 s.
    const uint64_t seconds = (recorded.last_tick - recorded.first_tick) / 60;
    std::string expected = "Archivo:        " + path + "\n";
    expected += "Origen:         live (iracing)\n";
    expected += "Pista:          " + track + "\n";
    expected += "Duración:       " + hours_minutes_seconds(seconds) + "\n";
    expected += "Frames:         " + std::to_string(recorded.frames) + " a 10 Hz\n";
    expected += "Layouts:        1\n";
    expected += "Revisiones YAML:   " + std::to_string(recorded.session_texts.size()) + "\n";
    const std::string text = read_text(info_out);
    // Only the start of the output is compared exactly. The size line is then searched anywhere in
    // it, at one decimal.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    const uint64_t size = std::filesystem::file_size(fs_path(path));
    EXPECT_NE(text.find("Tamaño:         " + fixed(megabytes(size), 1) + " MB\n"), std::string::npos) << text;
  }

  // The file names in the folder, which must match the pattern of a live recording of the track.
  std::vector<std::string> recording_names(const Published& published) {
    std::vector<std::string> names;
    // For example "2024-03-09_18-05-01_monza-full_live.tlrc", or the same with "_2" before ".tlrc"
    // when the name was already taken.
    const std::regex pattern(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_)" + published.track_part + R"(_live(_\d+)?\.tlrc)");
    for (const auto& entry : std::filesystem::directory_iterator(fs_path(out_dir))) {
      names.push_back(test::utf8_of(entry.path().filename()));
      EXPECT_TRUE(std::regex_match(names.back(), pattern)) << names.back();
    }
    // Fixed-width stamps sort by time. For the same stamp '.' sorts before '_', so "x_live.tlrc"
    // comes before "x_live_2.tlrc", and names[0] is the earlier recording.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string prefix = test::unique_prefix();
  test::TempDir dir;
  std::string out_dir = dir.file("grabaciones");
  std::string out_file = dir.file("record.out");
  std::string err_file = dir.file("record.err");
  // Taken before any recording starts, as the lower bound for Meta.createdUnix.
  std::time_t started_unix = std::time(nullptr);
  // Shared by start_sim, set_session and check_info, so every file they make has a name of its
  // own.
  int files_made = 0;
  std::unique_ptr<test::ChildProcess> sim;
  std::unique_ptr<test::BackgroundProgram> program;
};

const std::string kBanner = "re-vaz 0.20.0 — esperando a iRacing… (Ctrl+C para terminar)";

// The parameter is a function pointer, so each Published, image included, is built only when
// GetParam()() runs inside the test.
class RecordUntilCtrlC : public RecordLive, public ::testing::WithParamInterface<Published (*)()> {};

TEST_P(RecordUntilCtrlC, OneFilePerSessionIdentityThenListo) {
  if (!test::BackgroundProgram::can_interrupt()) {
    GTEST_SKIP() << "a program cannot send another one a console Ctrl+C under Wine";
  }
  const Published published = GetParam()();
  const std::string original = session_text_of(published.image);
  // Only the display name changes, so the identity stays the same.
  const std::string revised = with_value(original, "TrackDisplayName", published.display_name + " (revisada)");
  // next_session is built from revised, so it carries the "(revisada)" name too, which the second
  // file's info then shows.
  const std::string next_session = with_value(revised, "SessionID", "1");

  ASSERT_TRUE(start_sim(published.sim_args)) << "test_sim did not start";
  start_record();
  ASSERT_TRUE(wait_for_output("● Grabando"));
  // The pauses give each stage time to record some samples before the next change.
  std::this_thread::sleep_for(1500ms);
  set_session(revised);  // the same identity: into the same file
  std::this_thread::sleep_for(1000ms);
  set_session(next_session);  // another identity: a new file
  // A second start line means the new identity opened a new file.
  ASSERT_TRUE(wait_for_output("● Grabando", 2));
  std::this_thread::sleep_for(1500ms);
  // Clearing the connected bit makes the recorder print the stop message and save the second file,
  // so two saved lines are expected.
  sim->send("disconnect");
  ASSERT_TRUE(wait_for_output("■ Guardado", 2));
  ASSERT_TRUE(program->interrupt());
  ASSERT_EQ(program->wait(20s), 0) << read_text(err_file);
  // The console Ctrl+C ends the command with exit code 0 and nothing on stderr.
  EXPECT_EQ(read_text(err_file), "");

  const std::vector<std::string> names = recording_names(published);
  ASSERT_EQ(names.size(), 2u);
  const std::string first = platform::path_in_folder(out_dir, names[0]);
  const std::string second = platform::path_in_folder(out_dir, names[1]);
  const Recorded one = read_recording(first, published);
  const Recorded two = read_recording(second, published);
  // The first file holds both revisions, in the order they were published.
  EXPECT_EQ(one.session_texts, (std::vector<std::string>{original, revised}));
  EXPECT_EQ(two.session_texts, std::vector<std::string>{next_session});
  // Ticks keep rising across the split, with no overlap between the two files.
  EXPECT_LT(one.last_tick, two.first_tick);

  auto saved = [&](const std::string& path, const Recorded& r) {
    // The saved line gives the frame count and the finished file's size at one decimal.
    return "■ Guardado " + path + " (" + std::to_string(r.frames) + " frames, " +
           fixed(megabytes(std::filesystem::file_size(fs_path(path))), 1) + " MB)";
  };
  const std::vector<std::string> expected = {kBanner,
                                             "Carpeta de salida: " + out_dir,
                                             "",
                                             "● Grabando live → " + first,
                                             saved(first, one),
                                             "",
                                             "● Grabando live → " + second,
                                             "iRacing dejó de publicar datos.",
                                             saved(second, two),
                                             "Listo."};
  EXPECT_EQ(console_lines(), expected);
  check_info(first, one, published.display_name);
  check_info(second, two, published.display_name + " (revisada)");  // the text that started it
}

// Names each instance after its param's name field, so the tests end in "/monza" and "/spielberg".
INSTANTIATE_TEST_SUITE_P(Images, RecordUntilCtrlC, ::testing::Values(&monza, &spielberg),
                         [](const auto& info) { return std::string(info.param().name); });

TEST_F(RecordLive, CtrlCBeforeTheSimulatorEverRanPrintsOnlyTheStartAndListo) {
  if (!test::BackgroundProgram::can_interrupt()) {
    GTEST_SKIP() << "a program cannot send another one a console Ctrl+C under Wine";
  }
  start_record();
  // Interrupted right after the folder line and before any simulator has published, so only the
  // banner, the folder line and "Listo." are printed.
  ASSERT_TRUE(wait_for_output("Carpeta de salida"));
  ASSERT_TRUE(program->interrupt());
  ASSERT_EQ(program->wait(20s), 0) << read_text(err_file);
  EXPECT_EQ(output(), kBanner + "\nCarpeta de salida: " + out_dir + "\nListo.\n");
  EXPECT_EQ(read_text(err_file), "");
  EXPECT_TRUE(std::filesystem::is_empty(fs_path(out_dir))) << "the output folder is created, and nothing in it";
}

TEST_F(RecordLive, AnOutputFolderThatCannotBeMadeIsTheSystemsErrorAlone) {
  // A plain file stands where the output folder should go, so creating the folder fails.
  test::write_file(dir.file("taken"), bytes_of("x"));
  const std::string out_file_err = dir.file("folder.err");
  test::BackgroundProgram record(test::tool_path("re-vaz"), {"record", "--out", dir.file("taken")}, {},
                                 dir.file("folder.out"), out_file_err);
  // Exit code 1 with nothing on stdout. stderr starts with "Error: " and holds the OS error, with
  // no "Caused by" section.
  ASSERT_EQ(record.wait(60s), 1);
  EXPECT_EQ(read_text(dir.file("folder.out")), "");
  const std::string errors = read_text(out_file_err);
  EXPECT_EQ(errors.rfind("Error: ", 0), 0u) << errors;
  EXPECT_NE(errors.find("(os error "), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Caused by"), std::string::npos) << errors;
}

TEST_F(RecordLive, ASourceFailureFinishesTheOpenRecordingAndEndsWithTheError) {
  const Published published = spielberg();
  const std::string original = session_text_of(published.image);
  // A new SubSessionID is a new identity. The search with a leading space leaves SessionID alone.
  const std::string next_session = with_value(original, "SubSessionID", "77");

  ASSERT_TRUE(start_sim(published.sim_args)) << "test_sim did not start";
  start_record();
  ASSERT_TRUE(wait_for_output("● Grabando"));
  std::this_thread::sleep_for(1500ms);
  set_session(next_session);
  ASSERT_TRUE(wait_for_output("● Grabando", 2));
  std::this_thread::sleep_for(1500ms);
  // The simulator vanishes without clearing its connected bit. After more than 5 s of silence
  // the recorder reopens the memory and finds a mapping without its event: an error of the
  // live source, which ends the command once the open recording is finished.
  stop_sim();
  // 6.5 s is more than the 5 s of silence named in the comment above.
  std::this_thread::sleep_for(6500ms);
  bool restarted = false;
  // Up to five tries of 5 s each. "--hz 0" and "--no-event" publish a mapping without its event,
  // and a child that failed is dropped before the next try.
  for (int attempt = 0; attempt < 5 && !restarted; ++attempt) {
    // On Windows the names stay taken until the recorder has let go of the old objects.
    restarted = start_sim({"--image", test::data_path("monza-live-memory.bin"), "--hz", "0", "--no-event"}, 5s);
    if (!restarted) sim.reset();
  }
  ASSERT_TRUE(restarted) << "test_sim did not start again";
  // The live source's error ends the command with exit code 1.
  ASSERT_EQ(program->wait(30s), 1) << output();

  const std::string errors = read_text(err_file);
  EXPECT_EQ(errors.rfind("Error: windows error: ", 0), 0u) << errors;
  // A top message plus at least one indented cause under "Caused by:".
  EXPECT_NE(errors.find("\n\nCaused by:\n    "), std::string::npos) << errors;

  const std::vector<std::string> names = recording_names(published);
  ASSERT_EQ(names.size(), 2u);
  const std::string first = platform::path_in_folder(out_dir, names[0]);
  const std::string second = platform::path_in_folder(out_dir, names[1]);
  const Recorded one = read_recording(first, published);
  const Recorded two = read_recording(second, published);
  EXPECT_EQ(one.session_texts, std::vector<std::string>{original});
  EXPECT_EQ(two.session_texts, std::vector<std::string>{next_session});

  const std::vector<std::string> lines = console_lines();
  // Eight lines: the banner, the folder, a blank line, a start, a save, a blank line, a start and
  // a save, with no "Listo.".
  ASSERT_EQ(lines.size(), 8u) << output();
  EXPECT_EQ(lines[0], kBanner);
  EXPECT_EQ(lines[3], "● Grabando live → " + first);
  // Only the part before the size is compared, from the start of the line.
  EXPECT_EQ(lines[4].rfind("■ Guardado " + first + " (" + std::to_string(one.frames) + " frames, ", 0), 0u) << lines[4];
  EXPECT_EQ(lines[6], "● Grabando live → " + second);
  EXPECT_EQ(lines[7].rfind("■ Guardado " + second + " (" + std::to_string(two.frames) + " frames, ", 0), 0u) << lines[7];
  check_info(first, one, published.display_name);
  // next_session came from the original text, so both files show the same display name.
  check_info(second, two, published.display_name);
}

}  // namespace
}  // namespace revaz::app
