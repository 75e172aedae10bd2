/*
 * Implements Recorder. on_event dispatches each live event by kind. Session texts start or
 * continue a recording, frames go into the open one, and layout changes or disconnections finish
 * it. open_ holds at most one recording, and layout_ carries the current layout across recordings.
 * Clocks and console output are reached only through env_.
 */
#include "app/record/recorder.h"

#include <fmt/format.h>

#include "app/console_text.h"
#include "app/record/recording_file.h"
#include "platform/utf8.h"
#include "recording/tlrc/tlrc_format.h"
#include "recording/tlrc/tlrc_meta.h"

namespace revaz::app {

namespace {

using recording::StreamEvent;

constexpr const char* kRecorderName = "re-vaz 0.20.0";
constexpr const char* kSimName = "iracing";

AppError writer_error(const recording::RecordError& error) { return AppError::from(error); }

}  // namespace

RecorderEnvironment RecorderEnvironment::real() {
  RecorderEnvironment env;
  env.now = [] { return std::chrono::steady_clock::now(); };
  env.wall_now = [] { return std::time(nullptr); };
  env.print = [](std::string_view text) { print_out(text); };
  return env;
}

Recorder::Recorder(std::string folder, uint32_t sample_hz, RecorderEnvironment environment)
    : folder_(std::move(folder)), sample_hz_(sample_hz), env_(std::move(environment)) {
  // The status timer starts at construction, so the first status line comes at least 5 s after the
  // recorder is made.
  last_status_ = env_.now();
}

AppResult Recorder::on_event(const StreamEvent& event) {
  switch (event.kind()) {
    case StreamEvent::Kind::Layout:
      // The layout is stored before the old file is finished. start_recording then writes it first
      // into the next file.
      layout_ = event.get_if<StreamEvent::Layout>()->layout;
      // Each file holds one layout; the next session text starts the next file with this one.
      return finish_recording();
    case StreamEvent::Kind::SessionInfo:
      return on_session_info(event);
    case StreamEvent::Kind::Frame:
      return on_frame(event);
    case StreamEvent::Kind::Disconnected: {
      env_.print("iRacing dejó de publicar datos.\n");
      AppResult finished = finish_recording();
      // With the layout cleared, on_session_info starts no recording until a new Layout event
      // arrives.
      layout_.reset();
      return finished;
    }
  }
  return {};
}

AppResult Recorder::on_session_info(const StreamEvent& event) {
  const auto& info = *event.get_if<StreamEvent::SessionInfo>();
  SessionTextFacts facts = read_session_text_facts(info.text ? std::string_view(*info.text) : std::string_view{});
  // A change of identity finishes the old file first, so the same text can then start the new
  // recording below. A text that does not parse has identity (0, 0, "") and the name "pista", so
  // it still starts one once a layout is known.
  if (open_ && open_->identity != facts.identity) {
    if (auto r = finish_recording(); !r) return r;
  }
  if (open_) return write(event);
  if (!facts.name_part || !layout_) return {};  // no usable track name, or no layout yet
  return start_recording(event, std::move(facts));
}

AppResult Recorder::start_recording(const StreamEvent& event, SessionTextFacts facts) {
  const std::time_t created = env_.wall_now();
  // For example, stamp S, name part "spa" and source "live" give "S_spa_live.tlrc".
  const std::string name = recording_file_name(file_time_stamp(created), *facts.name_part, facts.source);

  recording::Meta meta;
  meta.recorder = kRecorderName;
  meta.createdUnix = static_cast<int64_t>(created);
  meta.sim = kSimName;
  meta.source = facts.source;
  meta.tickRate = layout_->tick_rate();
  meta.sampleHz = sample_hz_;

  auto file = create_recording_file(folder_, name);
  if (!file) return platform::unexpected(std::move(file).error());
  auto writer = recording::TlrcWriter::make(std::move(file->output), meta, kFramesPerChunk);
  if (!writer) return platform::unexpected(writer_error(writer.error()));
  // The layout goes in before the session text, so every file begins with the layout its samples
  // follow.
  if (auto r = writer->write_event(StreamEvent::layout(layout_)); !r) return platform::unexpected(writer_error(r.error()));

  env_.print(fmt::format("\n● Grabando {} → {}\n", facts.source, platform::utf8_lossy(file->path)));
  // open_ is set only after file, writer and layout have all succeeded. An earlier failure leaves
  // nothing open, and any created file keeps whatever reached it.
  open_.emplace(OpenRecording{std::move(*writer), std::move(file->path), std::move(facts.identity), env_.now()});
  return write(event);
}

AppResult Recorder::on_frame(const StreamEvent& event) {
  if (!open_) return {};  // nothing is recorded outside a session with a usable track name
  if (auto r = write(event); !r) return r;
  const auto now = env_.now();
  // last_status_ is not reset when a recording starts, so status lines keep a 5 s rhythm across
  // recordings.
  if (now - last_status_ >= kStatusInterval) {
    last_status_ = now;
    // Measured from this recording's start, not from the recorder's.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - open_->started).count();
    env_.print(fmt::format("  {} | {} frames | {} MB\n", hours_minutes_seconds(static_cast<uint64_t>(elapsed)),
                           open_->writer.frames_written(), fixed(megabytes(open_->writer.bytes_written()), 1)));
  }
  return {};
}

AppResult Recorder::write(const StreamEvent& event) {
  if (auto r = open_->writer.write_event(event); !r) {
    open_.reset();  // the writer is not used again; the file keeps what reached it
    return platform::unexpected(writer_error(r.error()));
  }
  return {};
}

AppResult Recorder::finish_recording() {
  if (!open_) return {};
  // open_ is emptied before finish() runs, so a failing finish cannot leave a half-finished
  // recording to be finished or written again.
  OpenRecording recording = std::move(*open_);
  open_.reset();
  // Read now, because the writer is moved into finish() just below.
  const uint64_t frames = recording.writer.frames_written();
  {
    auto output = std::move(recording.writer).finish();
    if (!output) return platform::unexpected(writer_error(output.error()));
  }  // dropping the output closes the file
  // finish() leaves the writer's counter at the end of the Index record, and the trailer follows:
  // the size shown is the whole finished file.
  const uint64_t size = recording.writer.bytes_written() + recording::kTlrcTrailerSize;
  env_.print(fmt::format("■ Guardado {} ({} frames, {} MB)\n", platform::utf8_lossy(recording.path), frames,
                         fixed(megabytes(size), 1)));
  return {};
}

}  // namespace revaz::app
