// TlrcWriter: turns a sequence of stream events into a .tlrc recording. Layouts and session texts
// become records of their own; samples are gathered into chunks (delta-coded, compressed) that
// are handed to the operating system as soon as they are complete, so an interrupted recording
// loses at most the chunk still open. finish() closes with the Index record and the trailer; a
// writer dropped without finish() leaves a file the reader still accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "recording/tlrc/buffered_file_writer.h"
#include "recording/record_error.h"
#include "recording/stream_event.h"
#include "recording/tlrc/tlrc_format.h"
#include "recording/tlrc/tlrc_index.h"
#include "recording/tlrc/tlrc_meta.h"

namespace revaz::recording {

class TlrcWriter {
 public:
  // Writes the file header and the Meta record (into the buffer). Samples per chunk are clamped
  // to 1..600.
  static RecordResult<TlrcWriter> make(BufferedFileWriter out, const Meta& meta, uint32_t frames_per_chunk);

  TlrcWriter(TlrcWriter&&) noexcept = default;
  TlrcWriter& operator=(TlrcWriter&&) noexcept = default;

  // Layout and SessionInfo close the open chunk and write their record; Frame adds a sample
  // (InvalidFormat "frame before layout" or "frame of {} bytes, layout says {}"), writing the
  // chunk when it is full; Disconnected closes the open chunk.
  RecordResult<void> write_event(const StreamEvent& event);

  // Writes the open chunk, the Index record and the trailer and hands everything to the
  // operating system; returns the output, which the caller drops to close the file.
  RecordResult<BufferedFileWriter> finish() &&;

  uint64_t frames_written() const { return frames_written_; }
  // Bytes of the header and the records written so far: the offset of the next record.
  uint64_t bytes_written() const { return bytes_written_; }
  uint32_t frames_per_chunk() const { return frames_per_chunk_; }

 private:
  TlrcWriter(BufferedFileWriter out, uint32_t frames_per_chunk)
      : out_(std::move(out)), frames_per_chunk_(frames_per_chunk) {}

  RecordResult<void> write_frame(const StreamEvent::Frame& frame);
  RecordResult<void> flush_chunk();
  RecordResult<void> write_record(TlrcRecordKind kind, std::span<const uint8_t> payload);

  BufferedFileWriter out_;
  std::optional<uint64_t> frame_size_;
  std::vector<uint8_t> chunk_;       // body of the open chunk: count, then tick + delta per sample
  std::vector<uint8_t> prev_frame_;  // previous sample of the open chunk (zeros at its start)
  std::vector<uint8_t> payload_;     // scratch for record payloads, reused
  std::vector<TlrcIndexEntry> index_;
  std::optional<uint32_t> last_tick_;
  uint64_t frames_written_ = 0;
  uint64_t bytes_written_ = 0;
  uint32_t frames_per_chunk_ = 1;
  uint32_t frames_in_chunk_ = 0;
  uint32_t chunk_first_tick_ = 0;
};

}  // namespace revaz::recording
