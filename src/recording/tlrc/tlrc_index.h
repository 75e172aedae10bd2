// The Index record of a finished recording: the tick range and file offset of every chunk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "recording/record_error.h"

namespace revaz::recording {

struct TlrcIndexEntry {
  uint64_t offset = 0;      // file offset of the Chunk record's header
  uint32_t first_tick = 0;  // tick of the chunk's first sample
  uint32_t last_tick = 0;   // tick of its last sample

  bool operator==(const TlrcIndexEntry&) const = default;
};

// Count (u32), then per entry: first tick (u32), last tick (u32), offset (u64). Fails with
// "record too large" when the count does not fit in 32 bits.
RecordResult<void> encode_index_payload(std::span<const TlrcIndexEntry> entries, std::vector<uint8_t>& out);

// "short index" below 4 bytes; "index size mismatch" when the length is not 4 + 16 x count.
RecordResult<std::vector<TlrcIndexEntry>> parse_index_record(std::span<const uint8_t> payload);

}  // namespace revaz::recording
