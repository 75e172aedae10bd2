/*
 * Copies a .tlrc recording event by event from a buffered reader to a buffered writer. Only
 * session-info text is replaced, with anonymize_session_text's output, and the metadata's recorder
 * name and creation time are reset. Every failure returns at once as an AppError.
 */
#include "app/anonymize/anonymize_command.h"

#include <memory>

#include <fmt/format.h>

#include "app/anonymize/anonymize_text.h"
#include "app/console_text.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/utf8.h"
#include "recording/tlrc/buffered_file_reader.h"
#include "recording/tlrc/buffered_file_writer.h"
#include "recording/tlrc/tlrc_reader.h"
#include "recording/tlrc/tlrc_writer.h"

namespace revaz::app {

namespace {

constexpr size_t kBufferBytes = 8192;
constexpr uint32_t kFramesPerChunk = 60;

}  // namespace

AppResult run_anonymize(const std::string& input, const std::string& output) {
  // A lossy UTF-8 form of the path, used only in messages.
  const std::string shown_output = platform::utf8_lossy(output);
  // Checked before the input is opened; create_new below also refuses a path that appears in
  // between.
  if (platform::path_exists(output)) return platform::unexpected(AppError(shown_output + " ya existe"));

  auto in_file = platform::File::open_read(input);
  if (!in_file) return platform::unexpected(AppError::from(in_file.error()));
  auto reader = recording::TlrcReader::open(recording::BufferedFileReader(std::move(*in_file), kBufferBytes));
  if (!reader) return platform::unexpected(AppError::from(reader.error()));

  recording::Meta meta = reader->meta();
  meta.recorder = "re-vaz anonymize";
  // Zeroed so the copy does not carry the time it was made.
  meta.createdUnix = 0;

  auto out_file = platform::File::create_new(output);
  if (!out_file) return platform::unexpected(AppError::from(out_file.error()));
  auto writer =
      recording::TlrcWriter::make(recording::BufferedFileWriter(std::move(*out_file), kBufferBytes), meta, kFramesPerChunk);
  if (!writer) return platform::unexpected(AppError::from(writer.error()));

  uint32_t rewritten = 0;
  for (;;) {
    auto event = reader->next_event();
    if (!event) return platform::unexpected(AppError::from(event.error()));
    if (!*event) break;
    recording::RecordResult<void> written;
    if (const auto* info = (*event)->get_if<recording::StreamEvent::SessionInfo>()) {
      ++rewritten;
      // A session-info event without text is rewritten as if its text were empty, and its update
      // value is kept.
      auto text = std::make_shared<const std::string>(anonymize_session_text(info->text ? *info->text : std::string()));
      written = writer->write_event(recording::StreamEvent::session_info(info->update, std::move(text)));
    } else {
      written = writer->write_event(**event);
    }
    if (!written) return platform::unexpected(AppError::from(written.error()));
  }
  // finish consumes the writer, but its result still has to be flushed, and a failed flush is
  // reported too.
  auto finished = std::move(*writer).finish();
  if (!finished) return platform::unexpected(AppError::from(finished.error()));
  if (auto flushed = finished->flush(); !flushed) return platform::unexpected(AppError::from(flushed.error()));
  // The count is the number of session-info events that were rewritten.
  print_out(fmt::format("Listo: {} ({} bloques de sesi\u00f3n anonimizados)\n", shown_output, rewritten));
  return {};
}

}  // namespace revaz::app
