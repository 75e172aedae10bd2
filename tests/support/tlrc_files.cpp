/*
 * Test helpers for recordings: write events through a buffered TlrcWriter into a folder file and
 * return its bytes, reopen files or raw bytes with a buffered TlrcReader, drain a reader into a
 * Replay, and compare events field by field. Writer failures throw, while reader failures are
 * returned.
 */
#include "support/tlrc_files.h"

#include <algorithm>
#include <stdexcept>

#include "platform/file.h"
#include "recording/tlrc/buffered_file_reader.h"
#include "recording/tlrc/buffered_file_writer.h"
#include "support/test_data.h"

namespace revaz::test {

using namespace recording;

Meta sample_meta() { return Meta{"re-vaz 0.20.0", 1700000000, "iracing", "live", 60, 60}; }

std::vector<uint8_t> write_recording(const TempDir& dir, const std::string& name, std::span<const StreamEvent> events,
                                     uint32_t frames_per_chunk, bool finish, const Meta& meta) {
  const std::string path = dir.file(name);
  {
    // The enclosing scope ends the writer and its file before read_file, so the bytes read back
    // are what is on disk once the writer is gone.
    auto file = platform::File::create_new(path);
    if (!file) throw std::runtime_error("create " + path + ": " + file.error().text());
    auto writer = TlrcWriter::make(BufferedFileWriter(std::move(*file), 1 << 20), meta, frames_per_chunk);
    if (!writer) throw std::runtime_error("writer: " + writer.error().message());
    for (const auto& e : events) {
      if (auto r = writer->write_event(e); !r) throw std::runtime_error("write_event: " + r.error().message());
    }
    // When finish is false, the writer is dropped unfinished at the end of the scope.
    if (finish) {
      auto out = std::move(*writer).finish();
      if (!out) throw std::runtime_error("finish: " + out.error().message());
    }
  }
  return read_file(path);
}

RecordResult<TlrcReader> open_recording(const std::string& path) {
  auto file = platform::File::open_read(path);
  if (!file) return platform::unexpected(RecordError(std::move(file).error()));
  return TlrcReader::open(BufferedFileReader(std::move(*file), 8 << 10));
}

RecordResult<TlrcReader> open_bytes(const TempDir& dir, std::span<const uint8_t> bytes) {
  const std::string path = dir.file("input.tlrc");
  write_file(path, bytes);
  return open_recording(path);
}

Replay replay(TlrcReader& reader) {
  Replay out;
  for (;;) {
    auto next = reader.next_event();
    // next_event gives an error, an empty optional at the end, or an event; an error ends the
    // replay and keeps the events read so far.
    if (!next) {
      out.error = std::move(next).error();
      return out;
    }
    if (!next->has_value()) return out;
    out.events.push_back(std::move(**next));
  }
}

bool same_event(const StreamEvent& a, const StreamEvent& b) {
  if (a.kind() != b.kind()) return false;
  // The kinds already match, so b's get_if returns the same alternative and is not null.
  if (const auto* la = a.get_if<StreamEvent::Layout>()) {
    const auto* lb = b.get_if<StreamEvent::Layout>();
    return la->layout->sample_len() == lb->layout->sample_len() && la->layout->tick_rate() == lb->layout->tick_rate() &&
           la->layout->vars() == lb->layout->vars();
  }
  if (const auto* sa = a.get_if<StreamEvent::SessionInfo>()) {
    const auto* sb = b.get_if<StreamEvent::SessionInfo>();
    return sa->update == sb->update && *sa->text == *sb->text;
  }
  if (const auto* fa = a.get_if<StreamEvent::Frame>()) {
    const auto* fb = b.get_if<StreamEvent::Frame>();
    return fa->tick == fb->tick && std::ranges::equal(fa->sample.bytes(), fb->sample.bytes());
  }
  // Any other kind counts as equal once the kinds match.
  return true;
}

}  // namespace revaz::test
