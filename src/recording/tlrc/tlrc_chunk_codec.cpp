/*
 * Encodes and decodes Chunk payloads: a u32 body length, then one Zstandard frame whose body holds
 * a count and, per sample, a tick and the sample XORed with the one before it. Decoding first
 * bounds the claimed length by the frame size and sizes the buffer with chunk_buffer_capacity. It
 * then decompresses, checks that the body has exactly the expected length, and undoes the XOR in
 * place before handing the buffer to a DecodedChunk. decode_chunk and ChunkDecompressor share one
 * path and differ only in whether a decompression context is reused.
 */
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_findDecompressedSize
#include "recording/tlrc/tlrc_chunk_codec.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "recording/tlrc/checked_size.h"
#include "platform/little_endian.h"
#include "recording/tlrc/tlrc_format.h"

namespace revaz::recording {

namespace {

RecordError invalid(std::string reason) { return RecordError::invalid_format(kTlrcFormat, std::move(reason)); }

RecordError zstd_error(const char* name) { return RecordError(platform::IoError::other(name)); }

}  // namespace

RecordResult<uint64_t> chunk_buffer_capacity(std::span<const uint8_t> frames, uint64_t claimed) {
  // Nothing can decompress to more than this, so neither a large claim nor a large declared size
  // on a few bytes of frames allocates more than those bytes can fill.
  const uint64_t most = std::min(claimed, checked_mul(frames.size(), kMaxZstdExpansion).value_or(UINT64_MAX));
  const unsigned long long declared = ZSTD_findDecompressedSize(frames.data(), frames.size());
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != ZSTD_CONTENTSIZE_ERROR) {
    if (declared > claimed) return platform::unexpected(zstd_error(ZSTD_getErrorString(ZSTD_error_dstSize_tooSmall)));
    return std::min<uint64_t>(declared, most);
  }
  // No size declared, or malformed frames that the decompressor will report.
  return most;
}

void xor_bytes(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  // Copies eight bytes at a time through memcpy, which needs no alignment. Example: n = 13 takes
  // one 8-byte step, then 5 single bytes.
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    x ^= y;
    std::memcpy(dst + i, &x, 8);
  }
  for (; i < n; ++i) dst[i] = static_cast<uint8_t>(a[i] ^ b[i]);
}

uint64_t max_chunk_body(uint64_t frame_size) {
  // Example: F = 100 gives 104 x 600 + 4 = 62,404; any overflow along the way gives the saturated
  // maximum.
  const auto per_sample = checked_add(frame_size, 4);
  const auto samples = per_sample ? checked_mul(*per_sample, kMaxFramesPerChunk) : std::nullopt;
  const auto body = samples ? checked_add(*samples, 4) : std::nullopt;
  return body.value_or(UINT64_MAX);
}

RecordResult<void> encode_chunk_payload(std::span<const uint8_t> body, std::vector<uint8_t>& out) {
  // The length field is a u32, so a larger body cannot be framed.
  if (static_cast<uint64_t>(body.size()) > UINT32_MAX) return platform::unexpected(invalid("record too large"));
  const size_t bound = ZSTD_compressBound(body.size());
  if (ZSTD_isError(bound)) return platform::unexpected(zstd_error(ZSTD_getErrorName(bound)));
  // The buffer is sized for the worst case first and then shrunk to the compressed length, so
  // out's storage is reused across calls.
  out.resize(4 + bound);
  platform::store_le<uint32_t>(out.data(), static_cast<uint32_t>(body.size()));
  // ZSTD_compress works with a context of its own, created and freed within the call.
  const size_t n = ZSTD_compress(out.data() + 4, bound, body.data(), body.size(), kTlrcCompressionLevel);
  if (ZSTD_isError(n)) return platform::unexpected(zstd_error(ZSTD_getErrorName(n)));
  out.resize(4 + n);
  return {};
}

// Sample k's tick follows the 4-byte count and k earlier strides of F + 4. Example: F = 100, k = 2
// puts the tick at offset 212 and the sample bytes from 216.
uint32_t DecodedChunk::tick(size_t k) const { return platform::load_le<uint32_t>(body_.data() + 4 + k * (frame_size_ + 4)); }

ByteBlock DecodedChunk::sample(size_t k) const {
  return body_.slice(static_cast<size_t>(8 + k * (frame_size_ + 4)), static_cast<size_t>(frame_size_));
}

namespace {

RecordResult<DecodedChunk> decode_with(ZSTD_DCtx* ctx, std::span<const uint8_t> payload, uint64_t frame_size) {
  if (payload.size() < 4) return platform::unexpected(invalid("short chunk"));
  const uint64_t claimed = platform::load_le<uint32_t>(payload.data());
  // The claim is checked against the 600-sample limit before it can influence any allocation.
  const uint64_t limit = max_chunk_body(frame_size);
  if (claimed > limit) {
    return platform::unexpected(invalid("chunk claims " + std::to_string(claimed) + " bytes, more than " + std::to_string(limit)));
  }

  const auto src = payload.subspan(4);
  auto capacity = chunk_buffer_capacity(src, claimed);
  if (!capacity) return platform::unexpected(std::move(capacity).error());
  // Not zeroed first: the decompressor writes every byte it reports.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(*capacity)]);
  if (!buffer) return platform::unexpected(zstd_error(ZSTD_getErrorString(ZSTD_error_memory_allocation)));
  // With no context, ZSTD_decompress makes and frees one for this call alone.
  const size_t body_len =
      ctx != nullptr ? ZSTD_decompressDCtx(ctx, buffer.get(), static_cast<size_t>(*capacity), src.data(), src.size())
                     : ZSTD_decompress(buffer.get(), static_cast<size_t>(*capacity), src.data(), src.size());
  if (ZSTD_isError(body_len)) return platform::unexpected(zstd_error(ZSTD_getErrorName(body_len)));

  // The count field alone needs 4 bytes.
  if (body_len < 4) return platform::unexpected(invalid("empty chunk"));
  uint8_t* body = buffer.get();
  const uint32_t count = platform::load_le<uint32_t>(body);
  const auto per_sample = checked_add(frame_size, 4);
  const auto samples = per_sample ? checked_mul(*per_sample, count) : std::nullopt;
  const auto expected = samples ? checked_add(*samples, 4) : std::nullopt;
  // The body must be exactly 4 + N x (F + 4) bytes, so every tick and sample offset used later
  // lies inside it. Example: F = 100 and N = 3 need 316 bytes.
  if (count > kMaxFramesPerChunk || !expected || *expected != body_len) {
    return platform::unexpected(invalid("chunk size " + std::to_string(body_len) + " does not match " + std::to_string(count) +
                                        " frames of " + std::to_string(frame_size) + " bytes"));
  }

  // Sample k was stored as sample k XOR sample k-1; undo it in place, front to back.
  const size_t stride = static_cast<size_t>(*per_sample);
  const size_t f = static_cast<size_t>(frame_size);
  // The order matters: sample k-1 is already restored when sample k is XORed with it. Sample 0 was
  // stored against zeros and stays as it is.
  for (uint32_t k = 1; k < count; ++k) {
    uint8_t* cur = body + 8 + k * stride;
    xor_bytes(cur, cur, cur - stride, f);
  }
  return DecodedChunk(ByteBlock::adopt(std::move(buffer), body_len), frame_size, count);
}

}  // namespace

RecordResult<DecodedChunk> decode_chunk(std::span<const uint8_t> payload, uint64_t frame_size) {
  return decode_with(nullptr, payload, frame_size);
}

void ChunkDecompressor::FreeContext::operator()(ZSTD_DCtx_s* ctx) const { ZSTD_freeDCtx(ctx); }

// ZSTD_createDCtx may return null, and decode then falls back to a context per call.
ChunkDecompressor::ChunkDecompressor() : ctx_(ZSTD_createDCtx()) {}

RecordResult<DecodedChunk> ChunkDecompressor::decode(std::span<const uint8_t> payload, uint64_t frame_size) {
  return decode_with(ctx_.get(), payload, frame_size);
}

}  // namespace revaz::recording
