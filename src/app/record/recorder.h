// Recorder: the heart of the record command. Takes the live source's events one by one and
// keeps one recording open per session identity and variable layout: a session text with a
// usable track name starts one (named from the local time, the track and whether the session
// is live or a replay), every later text of the same identity and every sample go into it, and
// a new layout, a disconnection or another identity finishes it. It prints the console lines
// of all this, and a status line at most every 5 s.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_error.h"
#include "app/record/session_identity.h"
#include "recording/stream_event.h"
#include "recording/tlrc/tlrc_writer.h"
#include "sdk/layout.h"

namespace revaz::app {

// The clocks and the console the recorder uses; tests give their own.
struct RecorderEnvironment {
  std::function<std::chrono::steady_clock::time_point()> now;  // monotonic: status lines and elapsed times
  std::function<std::time_t()> wall_now;                       // Unix seconds: creation time and file name
  std::function<void(std::string_view)> print;                 // standard output

  static RecorderEnvironment real();
};

class Recorder {
 public:
  static constexpr std::chrono::seconds kStatusInterval{5};
  static constexpr uint32_t kFramesPerChunk = 60;

  // Recordings go into `folder` (as the user typed it); `sample_hz` is stored in each one.
  Recorder(std::string folder, uint32_t sample_hz, RecorderEnvironment environment);

  // Acts on one event of the live source. A failure of the writer or of creating a file ends
  // the command: the recording it concerned is dropped unfinished.
  AppResult on_event(const recording::StreamEvent& event);

  // Finishes the open recording, if any, with its index and trailer, and prints its closing line.
  AppResult finish_recording();

  bool recording() const { return open_.has_value(); }

 private:
  struct OpenRecording {
    recording::TlrcWriter writer;
    std::string path;
    SessionIdentity identity;
    std::chrono::steady_clock::time_point started;
  };

  AppResult on_session_info(const recording::StreamEvent& event);
  AppResult on_frame(const recording::StreamEvent& event);
  AppResult start_recording(const recording::StreamEvent& event, SessionTextFacts facts);
  // Hands the event to the open recording's writer; a failure drops the recording.
  AppResult write(const recording::StreamEvent& event);

  std::string folder_;
  uint32_t sample_hz_;
  RecorderEnvironment env_;
  std::optional<OpenRecording> open_;
  sdk::SharedLayout layout_;  // the current layout; null while none is known
  std::chrono::steady_clock::time_point last_status_;
};

}  // namespace revaz::app
