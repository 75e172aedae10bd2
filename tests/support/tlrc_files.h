// Helpers for tests of recordings: write events through TlrcWriter into a file, open files and
// byte strings with TlrcReader, and replay a reader to the end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recording/stream_event.h"
#include "recording/tlrc/tlrc_meta.h"
#include "recording/tlrc/tlrc_reader.h"
#include "recording/tlrc/tlrc_writer.h"
#include "support/temp_dir.h"

namespace revaz::test {

recording::Meta sample_meta();

// Writes the events into a new file through a writer of that many samples per chunk and a
// 1 MiB buffer; finishes the recording, or drops the writer when `finish` is false. Returns the
// file's bytes; a writer error fails the test by throwing.
std::vector<uint8_t> write_recording(const TempDir& dir, const std::string& name,
                                     std::span<const recording::StreamEvent> events, uint32_t frames_per_chunk = 60,
                                     bool finish = true, const recording::Meta& meta = sample_meta());

recording::RecordResult<recording::TlrcReader> open_recording(const std::string& path);
// Writes the bytes to a file of the folder and opens it.
recording::RecordResult<recording::TlrcReader> open_bytes(const TempDir& dir, std::span<const uint8_t> bytes);

// Every event up to the end, or up to the first error (which is kept).
struct Replay {
  std::vector<recording::StreamEvent> events;
  std::optional<recording::RecordError> error;
};
Replay replay(recording::TlrcReader& reader);

// Equal kinds and contents: layouts by sample length, tick rate and descriptors, texts, samples
// and ticks by value.
bool same_event(const recording::StreamEvent& a, const recording::StreamEvent& b);

}  // namespace revaz::test
