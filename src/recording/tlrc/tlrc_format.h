// The .tlrc recording format: file header, record framing, record kinds, trailer and the limits
// every encoder and decoder shares. All integers are little-endian.
//
//   file header (16)  "TLRC", version u16, 10 reserved bytes
//   records           kind u8, 3 reserved, payload length u32, CRC-32 of the payload u32, payload
//   trailer (16)      offset of the Index record u64, "TLRCIDX\0"   (finished files only)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "recording/record_error.h"

namespace revaz::recording {

inline constexpr size_t kTlrcFileHeaderSize = 16;
inline constexpr size_t kTlrcRecordHeaderSize = 12;
inline constexpr size_t kTlrcTrailerSize = 16;
inline constexpr uint16_t kTlrcVersion = 1;
inline constexpr std::array<uint8_t, 4> kTlrcMagic = {'T', 'L', 'R', 'C'};
inline constexpr std::array<uint8_t, 8> kTlrcTrailerTag = {'T', 'L', 'R', 'C', 'I', 'D', 'X', 0};

inline constexpr uint32_t kMaxFramesPerChunk = 600;
inline constexpr uint64_t kTlrcMaxBufLen = 1048576;
inline constexpr uint64_t kTlrcMaxNumVars = 8192;
inline constexpr int kTlrcCompressionLevel = 3;

enum class TlrcRecordKind : uint8_t { Meta = 1, Layout = 2, Session = 3, Chunk = 4, Index = 5 };

constexpr bool is_tlrc_record_kind(uint8_t kind) { return kind >= 1 && kind <= 5; }

// The 16-byte file header of version 1.
std::array<uint8_t, kTlrcFileHeaderSize> tlrc_file_header();

// CRC-32 of IEEE 802.3 / zlib over the bytes.
uint32_t tlrc_crc32(std::span<const uint8_t> bytes);

struct TlrcRecordHeader {
  uint8_t kind = 0;
  uint32_t length = 0;  // payload bytes that follow the header
  uint32_t crc = 0;     // CRC-32 of the payload

  // The header of a payload; fails with "record too large" when it cannot be framed (2^32 bytes
  // or more).
  static RecordResult<TlrcRecordHeader> frame(TlrcRecordKind kind, std::span<const uint8_t> payload);
  // Reads the first 12 bytes; the reserved bytes are ignored.
  static TlrcRecordHeader decode(std::span<const uint8_t, kTlrcRecordHeaderSize> bytes);
  std::array<uint8_t, kTlrcRecordHeaderSize> encode() const;
};

// The 16-byte trailer pointing at the Index record.
std::array<uint8_t, kTlrcTrailerSize> tlrc_trailer(uint64_t index_offset);
// True when 16 bytes end in the trailer's tag (the offset they carry is not looked at).
bool is_tlrc_trailer(std::span<const uint8_t, kTlrcTrailerSize> bytes);
// True when fewer than 16 bytes could be the start of a trailer: any 8-byte offset, then a
// prefix of the tag. A finished file whose end was cut off leaves such a tail.
bool is_tlrc_trailer_prefix(std::span<const uint8_t> bytes);

}  // namespace revaz::recording
