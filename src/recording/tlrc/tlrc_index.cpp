/*
 * Serializes and parses the Index record payload: a little-endian u32 entry count, then one fixed
 * 16-byte entry per chunk holding first tick, last tick and offset. The encoder sizes the buffer
 * in one step and writes through a moving pointer. The parser accepts a payload only when its
 * length matches the count exactly.
 */
#include "recording/tlrc/tlrc_index.h"

#include "platform/little_endian.h"

namespace revaz::recording {

namespace {
constexpr uint64_t kEntrySize = 16;
}

RecordResult<void> encode_index_payload(std::span<const TlrcIndexEntry> entries, std::vector<uint8_t>& out) {
  if (static_cast<uint64_t>(entries.size()) > UINT32_MAX) {
    return platform::unexpected(RecordError::invalid_format(kTlrcFormat, "record too large"));
  }
  // out is resized rather than appended to, so anything it held before is overwritten or dropped.
  // For example, 3 entries give 4 + 16 × 3 = 52 bytes.
  out.resize(static_cast<size_t>(4 + kEntrySize * entries.size()));
  platform::store_le<uint32_t>(out.data(), static_cast<uint32_t>(entries.size()));
  uint8_t* p = out.data() + 4;
  for (const auto& e : entries) {
    platform::store_le<uint32_t>(p, e.first_tick);
    platform::store_le<uint32_t>(p + 4, e.last_tick);
    platform::store_le<uint64_t>(p + 8, e.offset);
    p += kEntrySize;
  }
  return {};
}

RecordResult<std::vector<TlrcIndexEntry>> parse_index_record(std::span<const uint8_t> payload) {
  if (payload.size() < 4) return platform::unexpected(RecordError::invalid_format(kTlrcFormat, "short index"));
  const uint64_t count = platform::load_le<uint32_t>(payload.data());
  // 4 + 16 x count stays far below 2^64 for a 32-bit count; the length is checked before the
  // entries are allocated.
  if (static_cast<uint64_t>(payload.size()) != 4 + kEntrySize * count) {
    return platform::unexpected(RecordError::invalid_format(kTlrcFormat, "index size mismatch"));
  }
  // The exact-length check above bounds count by (payload size − 4) / 16, so a bogus count cannot
  // drive this allocation.
  std::vector<TlrcIndexEntry> entries(static_cast<size_t>(count));
  const uint8_t* p = payload.data() + 4;
  for (auto& e : entries) {
    e.first_tick = platform::load_le<uint32_t>(p);
    e.last_tick = platform::load_le<uint32_t>(p + 4);
    e.offset = platform::load_le<uint64_t>(p + 8);
    p += kEntrySize;
  }
  return entries;
}

}  // namespace revaz::recording
