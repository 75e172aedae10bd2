/*
 * Builds and parses the fixed binary pieces of a .tlrc file: the file header, the 12-byte record
 * header with its CRC-32 and the trailer. It also tests whether a short tail could be a trailer
 * cut short.
 */
#include "recording/tlrc/tlrc_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"

namespace revaz::recording {

std::array<uint8_t, kTlrcFileHeaderSize> tlrc_file_header() {
  std::array<uint8_t, kTlrcFileHeaderSize> bytes{};
  // Bytes 0-3 hold the magic and bytes 4-5 the version; the rest stay zero from the
  // value-initialised array.
  std::copy(kTlrcMagic.begin(), kTlrcMagic.end(), bytes.begin());
  platform::store_le<uint16_t>(bytes.data() + 4, kTlrcVersion);
  return bytes;
}

uint32_t tlrc_crc32(std::span<const uint8_t> bytes) {
  // crc32_z with no data returns zlib's starting value, which the payload then extends.
  uLong crc = crc32_z(0L, Z_NULL, 0);
  return static_cast<uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
}

RecordResult<TlrcRecordHeader> TlrcRecordHeader::frame(TlrcRecordKind kind, std::span<const uint8_t> payload) {
  if (static_cast<uint64_t>(payload.size()) > UINT32_MAX) {
    return platform::unexpected(RecordError::invalid_format(kTlrcFormat, "record too large"));
  }
  TlrcRecordHeader h;
  h.kind = static_cast<uint8_t>(kind);
  h.length = static_cast<uint32_t>(payload.size());
  h.crc = tlrc_crc32(payload);
  return h;
}

TlrcRecordHeader TlrcRecordHeader::decode(std::span<const uint8_t, kTlrcRecordHeaderSize> bytes) {
  TlrcRecordHeader h;
  h.kind = bytes[0];
  h.length = platform::load_le<uint32_t>(bytes.data() + 4);
  h.crc = platform::load_le<uint32_t>(bytes.data() + 8);
  return h;
}

std::array<uint8_t, kTlrcRecordHeaderSize> TlrcRecordHeader::encode() const {
  std::array<uint8_t, kTlrcRecordHeaderSize> bytes{};
  // Bytes 1-3 are the reserved bytes and stay zero.
  bytes[0] = kind;
  platform::store_le<uint32_t>(bytes.data() + 4, length);
  platform::store_le<uint32_t>(bytes.data() + 8, crc);
  return bytes;
}

std::array<uint8_t, kTlrcTrailerSize> tlrc_trailer(uint64_t index_offset) {
  std::array<uint8_t, kTlrcTrailerSize> bytes{};
  platform::store_le<uint64_t>(bytes.data(), index_offset);
  std::copy(kTlrcTrailerTag.begin(), kTlrcTrailerTag.end(), bytes.begin() + 8);
  return bytes;
}

bool is_tlrc_trailer(std::span<const uint8_t, kTlrcTrailerSize> bytes) {
  return std::memcmp(bytes.data() + 8, kTlrcTrailerTag.data(), kTlrcTrailerTag.size()) == 0;
}

bool is_tlrc_trailer_prefix(std::span<const uint8_t> bytes) {
  if (bytes.size() >= kTlrcTrailerSize) return false;
  // Eight bytes or fewer can only be part of the offset, which may hold any value, so they always
  // match.
  if (bytes.size() <= 8) return true;
  // Example: an 11-byte tail compares its last 3 bytes with "TLR".
  return std::memcmp(bytes.data() + 8, kTlrcTrailerTag.data(), bytes.size() - 8) == 0;
}

}  // namespace revaz::recording
