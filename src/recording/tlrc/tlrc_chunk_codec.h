// The Chunk record: up to 600 samples of one layout, each stored as the XOR of itself and the
// sample before it (the first against zeros, so every chunk decodes on its own), compressed as
// one Zstandard frame.
//
//   payload  U (u32, body length before compression), compressed body
//   body     N (u32), then per sample: tick (u32), F delta bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "recording/byte_block.h"
#include "recording/record_error.h"

struct ZSTD_DCtx_s;

namespace revaz::recording {

// dst[i] = a[i] ^ b[i] for n bytes; dst may be a.
void xor_bytes(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n);

// The largest body a chunk of F-byte samples may claim: 600 x (F + 4) + 4, saturated at 2^64-1.
uint64_t max_chunk_body(uint64_t frame_size);

// The most one byte of Zstandard frames can decompress to: a run-length block is 4 bytes (its
// 3-byte header and the byte) and repeats that byte up to 2^21 - 1 times; no block does better.
inline constexpr uint64_t kMaxZstdExpansion = uint64_t{1} << 19;

// The buffer decode_chunk sets aside for the body held by `frames` (the payload after its length
// field) when the chunk claims `claimed` bytes: the frames' declared content size when they
// declare one, else the claim, and never more than the frames can decompress to. Frames that
// declare more than the claim fail as the decompressor would: "Destination buffer is too small".
RecordResult<uint64_t> chunk_buffer_capacity(std::span<const uint8_t> frames, uint64_t claimed);

// Compresses a chunk body (level 3, a fresh compression context) into a Chunk payload, replacing
// out's contents and reusing its storage. A compression failure is an Io error carrying the
// library's message; a body of 4 GiB or more, "record too large".
RecordResult<void> encode_chunk_payload(std::span<const uint8_t> body, std::vector<uint8_t>& out);

// The samples of one decoded chunk. Each sample is a slice of one shared block, so a sample kept
// by a consumer stays valid after the chunk is gone.
class DecodedChunk {
 public:
  DecodedChunk() = default;
  DecodedChunk(ByteBlock body, uint64_t frame_size, uint32_t count)
      : body_(std::move(body)), frame_size_(frame_size), count_(count) {}

  uint32_t size() const { return count_; }
  uint64_t frame_size() const { return frame_size_; }
  uint32_t tick(size_t k) const;
  ByteBlock sample(size_t k) const;

 private:
  ByteBlock body_;  // N, then per sample its tick and its full (no longer delta-coded) bytes
  uint64_t frame_size_ = 0;
  uint32_t count_ = 0;
};

// Decodes a Chunk payload for samples of frame_size bytes:
//   "short chunk", "chunk claims {} bytes, more than {}", an Io error from the decompressor,
//   "empty chunk", "chunk size {} does not match {} frames of {} bytes".
// The size the chunk claims is not trusted for allocation: see chunk_buffer_capacity.
RecordResult<DecodedChunk> decode_chunk(std::span<const uint8_t> payload, uint64_t frame_size);

// decode_chunk with one decompression context kept from chunk to chunk: setting a context up
// for every chunk costs about a quarter of a replay's time. Results are the same.
class ChunkDecompressor {
 public:
  ChunkDecompressor();
  RecordResult<DecodedChunk> decode(std::span<const uint8_t> payload, uint64_t frame_size);

 private:
  struct FreeContext {
    void operator()(ZSTD_DCtx_s* ctx) const;
  };
  std::unique_ptr<ZSTD_DCtx_s, FreeContext> ctx_;  // null if it could not be made: one per call then
};

}  // namespace revaz::recording
