// TlrcReader: opens a .tlrc recording, checks its header, finds its records and reads its Meta
// and chunk index, then replays it as stream events one record at a time. A finished file opens
// from its Index record; a file that was never finished (no index, perhaps a last record cut
// short) opens too, its index rebuilt by decoding every chunk, up to its last complete record.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "recording/tlrc/buffered_file_reader.h"
#include "recording/record_error.h"
#include "recording/stream_event.h"
#include "recording/tlrc/tlrc_chunk_codec.h"
#include "recording/tlrc/tlrc_format.h"
#include "recording/tlrc/tlrc_meta.h"

namespace revaz::recording {

struct RecordEntry {
  uint64_t offset = 0;  // file offset of the record header
  uint8_t kind = 0;     // a TlrcRecordKind value

  bool operator==(const RecordEntry&) const = default;
};

struct ChunkIndexEntry {
  size_t position = 0;      // the chunk's position in the record table
  uint32_t first_tick = 0;  // tick of its first sample
  uint32_t last_tick = 0;   // tick of its last sample

  bool operator==(const ChunkIndexEntry&) const = default;
};

class TlrcReader {
 public:
  static RecordResult<TlrcReader> open(BufferedFileReader input);

  TlrcReader(TlrcReader&&) noexcept = default;
  TlrcReader& operator=(TlrcReader&&) noexcept = default;

  const Meta& meta() const { return meta_; }
  const std::vector<RecordEntry>& records() const { return records_; }
  // One entry per chunk that holds samples, in file order.
  const std::vector<ChunkIndexEntry>& chunk_index() const { return chunk_index_; }

  // The next event, or nothing once every record has been replayed. A record that fails is
  // reported once; the next call goes on with the record after it.
  NextEvent next_event();

 private:
  explicit TlrcReader(BufferedFileReader input) : input_(std::move(input)) {}

  // Reads the record at offset into payload_ and checks its CRC.
  RecordResult<std::span<const uint8_t>> read_record(uint64_t offset);
  RecordResult<std::vector<ChunkIndexEntry>> build_index();
  RecordResult<void> scan(uint64_t limit);
  RecordResult<void> replay(const RecordEntry& record);

  BufferedFileReader input_;
  Meta meta_;
  std::vector<RecordEntry> records_;
  std::vector<ChunkIndexEntry> chunk_index_;
  // Events decoded but not yet handed out: pending_[pending_head_..]. Only refilled once empty,
  // so its storage is reused from record to record.
  std::vector<StreamEvent> pending_;
  size_t pending_head_ = 0;
  size_t cursor_ = 0;
  sdk::SharedLayout layout_;
  uint64_t limit_ = 0;             // end of the records: the file size, less the trailer
  std::vector<uint8_t> payload_;   // the last record read, reused
  ChunkDecompressor decompressor_;
};

}  // namespace revaz::recording
