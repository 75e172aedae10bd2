// `re-vaz anonymize IN OUT` through the real program: the copy it writes, the line it prints, and
// the inputs and outputs it refuses without touching anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/anonymize/anonymize_text.h"
#include "recording/stream_event.h"
#include "recording/tlrc/tlrc_format.h"
#include "support/run_captured.h"
#include "support/stream_events.h"
#include "support/synthetic_telemetry.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/tlrc_files.h"
#include "support/tool_path.h"

namespace revaz::app {
namespace {

namespace fs = std::filesystem;
using recording::Meta;
using recording::StreamEvent;
using test::CapturedRun;
using test::empty_layout_event;
using test::patterned_frame_event;
using test::session_event;
using test::TempDir;
using Bytes = std::vector<uint8_t>;

// Runs the built program with exactly the two paths as arguments and returns its exit status and
// both captured streams.
CapturedRun anonymize(const std::string& input, const std::string& output) {
  return test::run_captured(test::tool_path("re-vaz"), {"anonymize", input, output});
}

// The Spanish success line on standard output; `texts` counts every session-info event rewritten,
// repeated and empty ones included, so recording_events() gives 4.
std::string done_line(const std::string& output, size_t texts) {
  return "Listo: " + output + " (" + std::to_string(texts) + " bloques de sesi\u00f3n anonimizados)\n";
}

// A short session text whose user name and user ID 31337 are the identifying values the copy's
// bytes are later searched for.
std::string session_text(const std::string& track, const std::string& user) {
  return "---\n"
         "WeekendInfo:\n"
         " TrackName: " + track + "\n"
         " SessionID: 4242\n"
         "DriverInfo:\n"
         " DriverCarIdx: 1\n"
         " DriverUserID: 31337\n"
         " Drivers:\n"
         " - CarIdx: 1\n"
         "   UserName: " + user + "\n"
         "   UserID: 31337\n"
         "   CarDesignStr: 1,ff0000\n"
         "   IRating: 2100\n"
         "...\n";
}

// The input's events with every session text anonymized: what the copy must hold.
std::vector<StreamEvent> anonymized_events(const std::vector<StreamEvent>& events) {
  // Only session-info events are rebuilt, through the same anonymize_session_text and with their
  // update number kept; every other event is copied unchanged, so the expected list keeps the
  // input's order and length.
  std::vector<StreamEvent> out;
  for (const auto& e : events) {
    if (const auto* info = e.get_if<StreamEvent::SessionInfo>()) {
      out.push_back(session_event(anonymize_session_text(*info->text), info->update));
    } else {
      out.push_back(e);
    }
  }
  return out;
}

// Counts the session-info events of a replay, used to confirm how many texts a cut input still
// yields before the command is run on it.
size_t session_events(const std::vector<StreamEvent>& events) {
  return static_cast<size_t>(std::ranges::count_if(
      events, [](const StreamEvent& e) { return e.get_if<StreamEvent::SessionInfo>() != nullptr; }));
}

// The copy holds the input's events, in order, with anonymized texts, and the input's Meta with
// the recorder and the creation time replaced.
void expect_anonymized_copy(const std::string& input, const std::string& output) {
  auto in = test::open_recording(input);
  ASSERT_TRUE(in) << in.error().message();
  auto out = test::open_recording(output);
  ASSERT_TRUE(out) << out.error().message();

  // The expected Meta starts from the input's, with only the recorder and the creation time
  // overwritten; the remaining fields are compared one by one against the input's values.
  Meta expected_meta = in->meta();
  expected_meta.recorder = "re-vaz anonymize";
  expected_meta.createdUnix = 0;
  EXPECT_EQ(out->meta().recorder, expected_meta.recorder);
  EXPECT_EQ(out->meta().createdUnix, 0);
  EXPECT_EQ(out->meta().sim, expected_meta.sim);
  EXPECT_EQ(out->meta().source, expected_meta.source);
  EXPECT_EQ(out->meta().tickRate, expected_meta.tickRate);
  EXPECT_EQ(out->meta().sampleHz, expected_meta.sampleHz);

  // Both files are replayed in full; an error in either stops the check before any event is
  // compared, since a partial list would misalign the index-by-index comparison.
  const test::Replay read = test::replay(*in);
  ASSERT_FALSE(read.error) << read.error->message();
  const test::Replay written = test::replay(*out);
  ASSERT_FALSE(written.error) << written.error->message();
  const std::vector<StreamEvent> expected = anonymized_events(read.events);
  ASSERT_EQ(written.events.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(test::same_event(written.events[i], expected[i])) << "event " << i;
  }

  // Finished: it ends with the index's trailer.
  const Bytes bytes = test::read_file(output);
  // The slice covers the 7 bytes before the last one, which must spell the trailer's tag; the size
  // check keeps that slice inside the file.
  const std::string tail = "TLRCIDX";
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(std::string(bytes.end() - 8, bytes.end() - 1), tail);
}

// Every file and folder under the folder with its contents, to see that a run changed nothing.
std::set<std::pair<std::string, Bytes>> snapshot(const TempDir& dir) {
  std::set<std::pair<std::string, Bytes>> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = entry.path().lexically_relative(dir.path()).generic_string();
    // Folders are recorded with empty contents and files with all their bytes, so a created
    // folder, a new file or any changed byte makes two snapshots differ.
    entries.insert({name, entry.is_regular_file() ? test::read_file(test::utf8_of(entry.path())) : Bytes{}});
  }
  return entries;
}

bool exists(const std::string& path) { return fs::exists(test::fs_path(path)); }

std::vector<StreamEvent> recording_events() {
  // Each layout is followed by frames built with the same argument, and the stream holds four
  // session texts: one repeated verbatim, one with another user after the second layout, and one
  // empty.
  std::vector<StreamEvent> events = {empty_layout_event(8), session_event(session_text("spa", "Jane Roe"), 1)};
  for (uint32_t tick = 0; tick < 100; ++tick) events.push_back(patterned_frame_event(tick, 8));
  // The same text again: it counts as well.
  events.push_back(session_event(session_text("spa", "Jane Roe"), 2));
  for (uint32_t tick = 100; tick < 150; ++tick) events.push_back(patterned_frame_event(tick, 8));
  events.push_back(empty_layout_event(16));
  events.push_back(session_event(session_text("spa", "John Doe"), 3));
  for (uint32_t tick = 150; tick < 280; ++tick) events.push_back(patterned_frame_event(tick, 16));
  // An empty session text still counts as an anonymized block in the printed total.
  events.push_back(session_event("", 4));
  for (uint32_t tick = 280; tick < 290; ++tick) events.push_back(patterned_frame_event(tick, 16));
  return events;
}

const Meta kInputMeta{"re-vaz 0.20.0", 1700000000, "iracing", "replay", 30, 20};

TEST(AnonymizeCommand, CopiesTheRecordingWithAnonymizedTexts) {
  TempDir dir;
  const std::vector<StreamEvent> events = recording_events();
  // Chunks of 7 samples in the input; the copy groups them by 60.
  test::write_recording(dir, "in.tlrc", events, 7, true, kInputMeta);
  const std::string output = dir.file("out.tlrc");

  const CapturedRun run = anonymize(dir.file("in.tlrc"), output);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, done_line(output, 4));

  expect_anonymized_copy(dir.file("in.tlrc"), output);

  // Byte for byte what the recording writer makes of the anonymized events.
  Meta meta = kInputMeta;
  meta.recorder = "re-vaz anonymize";
  meta.createdUnix = 0;
  // A byte-for-byte match with the recording writer's own output for the anonymized events, 60 per
  // chunk and the replaced Meta, shows the command rewrites the file rather than patching the
  // input's bytes.
  const Bytes expected = test::write_recording(dir, "expected.tlrc", anonymized_events(events), 60, true, meta);
  const Bytes written = test::read_file(output);
  EXPECT_TRUE(written == expected) << written.size() << " bytes, expected " << expected.size();
  // Each identifying string is searched for in the raw bytes, so a leftover in any record, not
  // only in the replayed texts, fails the test.
  for (const std::string name : {"Jane Roe", "John Doe", "31337"}) {
    EXPECT_EQ(std::search(written.begin(), written.end(), name.begin(), name.end()), written.end()) << name;
  }
}

TEST(AnonymizeCommand, UnfinishedInputsStillConvert) {
  TempDir dir;
  std::vector<StreamEvent> events = {empty_layout_event(8), session_event(session_text("spa", "Jane Roe"), 1)};
  for (uint32_t tick = 0; tick < 150; ++tick) events.push_back(patterned_frame_event(tick, 8));
  events.push_back(session_event(session_text("monza", "Jane Roe"), 2));
  for (uint32_t tick = 150; tick < 280; ++tick) events.push_back(patterned_frame_event(tick, 8));
  // The writer dropped without finishing: no index, no trailer, the open chunk lost.
  const Bytes unfinished = test::write_recording(dir, "unfinished.tlrc", events, 60, false, kInputMeta);
  auto reader = test::open_bytes(dir, unfinished);
  ASSERT_TRUE(reader) << reader.error().message();
  std::vector<uint64_t> sessions;
  // The offsets of the session records let one case cut the file 20 bytes into the second text.
  for (const auto& record : reader->records()) {
    if (record.kind == static_cast<uint8_t>(recording::TlrcRecordKind::Session)) sessions.push_back(record.offset);
  }
  ASSERT_EQ(sessions.size(), 2u);

  struct Case {
    std::string name;
    Bytes bytes;
    size_t texts;
  };
  // Three unfinished inputs: whole, short by 5 bytes inside its last chunk, and cut inside the
  // second text, which leaves only the first text readable.
  const Case cases[] = {
      {"without index", unfinished, 2},
      // Killed while writing: the last record is cut short and ignored.
      {"cut inside its last chunk", Bytes(unfinished.begin(), unfinished.end() - 5), 2},
      {"cut inside the second text", Bytes(unfinished.begin(), unfinished.begin() + static_cast<ptrdiff_t>(sessions[1] + 20)), 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string input = dir.file("in-" + std::to_string(i) + ".tlrc");
    const std::string output = dir.file("out-" + std::to_string(i) + ".tlrc");
    test::write_file(input, c.bytes);
    {
      auto opened = test::open_recording(input);
      ASSERT_TRUE(opened) << opened.error().message();
      ASSERT_EQ(session_events(test::replay(*opened).events), c.texts);
    }

    const CapturedRun run = anonymize(input, output);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, done_line(output, c.texts));
    expect_anonymized_copy(input, output);
  }
}

TEST(AnonymizeCommand, AnExistingOutputIsRefusedAndNothingIsTouched) {
  TempDir dir;
  test::write_recording(dir, "in.tlrc", recording_events(), 60, true, kInputMeta);
  const std::string taken = "keep me";
  test::write_file(dir.file("taken.tlrc"), Bytes(taken.begin(), taken.end()));
  fs::create_directory(dir.path() / "folder");
  test::write_file(dir.file("empty.tlrc"), Bytes{});

  // A file with contents, the input itself, a folder and an empty file are all refused as existing
  // outputs, and the snapshot proves none of them was changed.
  for (const std::string name : {"taken.tlrc", "in.tlrc", "folder", "empty.tlrc"}) {
    SCOPED_TRACE(name);
    const auto before = snapshot(dir);
    const CapturedRun run = anonymize(dir.file("in.tlrc"), dir.file(name));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The refusal names the output path exactly as it was given on the command line.
    EXPECT_EQ(run.err, "Error: " + dir.file(name) + " ya existe\n");
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST(AnonymizeCommand, AnInputThatCannotBeReadCreatesNoOutput) {
  TempDir dir;
  // A file that opens with "RIFF" instead of the expected tag, which the command reports as a bad
  // magic.
  const Bytes riff = {'R', 'I', 'F', 'F', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  test::write_file(dir.file("wave.tlrc"), riff);
  test::write_file(dir.file("empty.tlrc"), Bytes{});
  // The tag "TLRC" followed by twelve more bytes but no records at all.
  test::write_file(dir.file("header-only.tlrc"), Bytes{'T', 'L', 'R', 'C', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  test::write_recording(dir, "good.tlrc", recording_events(), 60, true, kInputMeta);

  struct Case {
    std::string input, output;
    std::string err;  // the whole report; a system error only by its start and end
    bool system_error;
  };
  // Operating-system errors are matched only by their start, the " (os error " part and the given
  // ending, since the system's own wording in between can differ.
  const Case cases[] = {
      {"missing.tlrc", "out.tlrc", "(os error 2)\n", true},
      {"wave.tlrc", "out.tlrc", "Error: invalid tlrc file: bad magic\n", false},
      {"empty.tlrc", "out.tlrc", "Error: invalid tlrc file: file too short\n", false},
      {"header-only.tlrc", "out.tlrc", "Error: invalid tlrc file: no records\n", false},
      // A valid input and an output in a folder that does not exist.
      {"good.tlrc", "no-such-folder/out.tlrc", ")\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " -> " + c.output);
    const auto before = snapshot(dir);
    const CapturedRun run = anonymize(dir.file(c.input), dir.file(c.output));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    if (c.system_error) {
      EXPECT_TRUE(run.err.starts_with("Error: ")) << run.err;
      EXPECT_NE(run.err.find(" (os error "), std::string::npos) << run.err;
      EXPECT_TRUE(run.err.ends_with(c.err)) << run.err;
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    // After every failure the output path must still not exist, and the snapshot shows nothing
    // else was created or modified.
    EXPECT_FALSE(exists(dir.file(c.output)));
    EXPECT_EQ(snapshot(dir), before);
  }
}

}  // namespace
}  // namespace revaz::app
