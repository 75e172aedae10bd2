/*
 * Runs the analyze command end to end: it checks both paths, opens the .ibt, requires the lap
 * channels in each layout, and feeds every frame the iRacing adapter yields into an
 * AnalysisBuilder. It then renders the report and writes it to a new file. Each failure returns an
 * AppError with AnalyzeMessage text in the chosen language, and nothing is written until the whole
 * input has been read.
 */
#include "app/analyze/analyze_command.h"

#include <array>
#include <span>
#include <string_view>

#include "app/analyze/analysis_builder.h"
#include "app/analyze/analyze_message.h"
#include "app/analyze/recording_date.h"
#include "app/console_text.h"
#include "app/file_names.h"
#include "app/report/render_report.h"
#include "platform/file.h"
#include "recording/ibt/ibt_reader.h"
#include "sim/iracing/iracing_adapter.h"

namespace revaz::app {

namespace {

// The channels without which no lap can be cut.
constexpr std::array<std::string_view, 10> kLapChannels{
    "SessionNum", "SessionTime", "Speed", "Lap", "LapDist", "IsOnTrack", "OnPitRoad", "PlayerCarMyIncidentCount",
    "Brake", "Throttle"};

platform::Unexpected<AppError> fail(AnalyzeMessage message, Lang lang) {
  return platform::unexpected(AppError(std::string(text(message, lang))));
}

// A layout missing any one of the ten channels fails.
bool has_lap_channels(const sdk::Layout& layout) {
  for (std::string_view name : kLapChannels) {
    if (layout.find(name) == nullptr) return false;
  }
  return true;
}

// The report text into a file that did not exist; a report that cannot be finished is removed,
// since a partial page would only block the next try.
AppResult write_report(const std::string& path, const std::string& page, Lang lang) {
  // create_new fails when the path exists, so an existing file is never overwritten.
  auto file = platform::File::create_new(path);
  if (!file) return fail(AnalyzeMessage::CannotCreateOutput, lang);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(page.data()), page.size());
  // Both results are taken before testing, so the file is closed even after a failed write.
  const bool written = file->write_all(bytes).has_value();
  const bool closed = file->close_checked().has_value();
  if (!written || !closed) {
    (void)platform::remove_file(path);
    return fail(AnalyzeMessage::CannotFinishWriting, lang);
  }
  return {};
}

}  // namespace

AppResult run_analyze(const std::string& input, const std::optional<std::string>& output, Lang lang) {
  if (!has_extension(input, "ibt")) return fail(AnalyzeMessage::IbtRequired, lang);
  const std::string out_path = output ? *output : with_extension(input, "html");
  if (!has_extension(out_path, "html")) return fail(AnalyzeMessage::OutputMustBeNewHtml, lang);

  auto file = platform::File::open_read(input);
  if (!file) return fail(AnalyzeMessage::CannotOpenInput, lang);
  auto reader = recording::IbtReader::open(std::move(*file));
  if (!reader) return fail(AnalyzeMessage::UnreadableIbt, lang);

  const sdk::DiskSubHeader& sub = reader->disk_sub_header();
  std::optional<std::string> recorded_at = format_recording_date(sub.sessionStartDate());
  const int32_t stored_records = sub.sessionRecordCount();
  // Truncated when the reader says so, when the header's count is negative, or when that count
  // differs from the records actually read.
  const bool truncated = reader->truncated() || stored_records < 0 ||
                         static_cast<uint64_t>(stored_records) != reader->record_count();

  sim::IracingAdapter adapter;
  AnalysisBuilder builder;
  for (;;) {
    auto event = reader->next_event();
    if (!event) return fail(AnalyzeMessage::CannotReadTelemetry, lang);
    // An empty optional marks the end of the stream; an error result is a read failure.
    if (!*event) break;
    if (const auto* layout = (*event)->get_if<recording::StreamEvent::Layout>()) {
      // Checked before the adapter sees the event, so no frame is built from a layout that lacks
      // lap channels.
      if (!layout->layout || !has_lap_channels(*layout->layout)) return fail(AnalyzeMessage::MissingLapChannels, lang);
    }
    if (const sim::SimFrame* frame = adapter.on_event(**event)) {
      // push returns false only on the very first frame, when it has no valid track length.
      if (!builder.push(*frame)) return fail(AnalyzeMessage::MissingTrackLength, lang);
    }
  }
  // Zero means the adapter produced no frame at all.
  if (builder.frames_seen() == 0) return fail(AnalyzeMessage::NoUsableTelemetry, lang);

  Analysis analysis = std::move(builder).finish();
  analysis.recorded_at = std::move(recorded_at);
  analysis.truncated = truncated;
  const std::string page = render_report(analysis, lang);
  if (auto written = write_report(out_path, page, lang); !written) return written;
  print_out(std::string(text(AnalyzeMessage::ReportCreated, lang)) + "\n");
  return {};
}

}  // namespace revaz::app
