#include "recording/tlrc/tlrc_chunk_codec.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "platform/little_endian.h"

namespace revaz::recording {
namespace {

using Bytes = std::vector<uint8_t>;

void put_u32(Bytes& out, uint32_t v) {
  out.resize(out.size() + 4);
  platform::store_le<uint32_t>(out.data() + out.size() - 4, v);
}

// A chunk body written straight from the format: N, then tick and delta bytes per sample.
Bytes body_of(uint32_t n, const std::vector<Bytes>& deltas, uint32_t first_tick = 1000) {
  Bytes body;
  put_u32(body, n);
  for (size_t k = 0; k < deltas.size(); ++k) {
    put_u32(body, first_tick + static_cast<uint32_t>(k));
    body.insert(body.end(), deltas[k].begin(), deltas[k].end());
  }
  return body;
}

// A payload claiming `claimed` bytes, holding the body compressed by the library itself.
Bytes payload_of(uint32_t claimed, const Bytes& body) {
  Bytes out;
  put_u32(out, claimed);
  Bytes z(ZSTD_compressBound(body.size()));
  const size_t n = ZSTD_compress(z.data(), z.size(), body.data(), body.size(), 3);
  EXPECT_FALSE(ZSTD_isError(n));
  out.insert(out.end(), z.begin(), z.begin() + static_cast<long>(n));
  return out;
}

Bytes payload_of(const Bytes& body) { return payload_of(static_cast<uint32_t>(body.size()), body); }

// A frame that does not declare its content size, as a streaming compressor writes it.
Bytes payload_without_size(uint32_t claimed, const Bytes& body) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
  Bytes z(ZSTD_compressBound(body.size()) + 64);
  ZSTD_outBuffer out{z.data(), z.size(), 0};
  ZSTD_inBuffer in{body.data(), body.size(), 0};
  const size_t left = ZSTD_compressStream2(cctx, &out, &in, ZSTD_e_end);
  EXPECT_EQ(left, 0u);
  ZSTD_freeCCtx(cctx);
  EXPECT_EQ(ZSTD_getFrameContentSize(z.data(), out.pos), ZSTD_CONTENTSIZE_UNKNOWN);
  Bytes payload;
  put_u32(payload, claimed);
  payload.insert(payload.end(), z.begin(), z.begin() + static_cast<long>(out.pos));
  return payload;
}

Bytes legacy_payload() {
  const Bytes body = body_of(1, {{0xAB, 0xCD}}, 7);
  Bytes payload;
  put_u32(payload, 10);
  const Bytes head = {0x27, 0xB5, 0x2F, 0xFD, 0x20, 10, 0x40, 0x00, 10};
  payload.insert(payload.end(), head.begin(), head.end());
  payload.insert(payload.end(), body.begin(), body.end());
  for (uint8_t b : {0xC0, 0x00, 0x00}) payload.push_back(b);
  return payload;
}

Bytes sample_bytes(const ByteBlock& b) { return Bytes(b.bytes().begin(), b.bytes().end()); }

TEST(TlrcChunkCodec, DecodesDeltasBackIntoSamples) {
  // Samples 01 02 03 04, the same again, then 01 02 03 05: deltas as stored.
  const Bytes body = body_of(3, {{1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 1}});
  auto chunk = decode_chunk(payload_of(body), 4);
  ASSERT_TRUE(chunk) << chunk.error().message();
  ASSERT_EQ(chunk->size(), 3u);
  EXPECT_EQ(chunk->tick(0), 1000u);
  EXPECT_EQ(chunk->tick(2), 1002u);
  EXPECT_EQ(sample_bytes(chunk->sample(0)), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(sample_bytes(chunk->sample(1)), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(sample_bytes(chunk->sample(2)), (Bytes{1, 2, 3, 5}));
}

TEST(TlrcChunkCodec, EncodedPayloadStartsWithTheBodyLength) {
  const Bytes body = body_of(60, std::vector<Bytes>(60, Bytes{9, 8, 7, 6}));
  ASSERT_EQ(body.size(), 484u);  // 60 samples of 4 bytes
  Bytes payload;
  ASSERT_TRUE(encode_chunk_payload(body, payload));
  EXPECT_EQ(platform::load_le<uint32_t>(payload.data()), 484u);
  EXPECT_LT(payload.size(), body.size());
  auto chunk = decode_chunk(payload, 4);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->size(), 60u);
  EXPECT_EQ(sample_bytes(chunk->sample(1)), (Bytes{0, 0, 0, 0}));  // 9 8 7 6 XOR itself
}

TEST(TlrcChunkCodec, LimitsAndSizes) {
  struct Case {
    const char* name;
    Bytes payload;
    uint64_t frame_size;
    const char* reason;  // nullptr: accepted
    uint32_t samples;
  };
  const Bytes full_f1 = body_of(600, std::vector<Bytes>(600, Bytes{1}));
  ASSERT_EQ(full_f1.size(), 3004u);
  Bytes n601 = full_f1;
  platform::store_le<uint32_t>(n601.data(), 601);
  const Case cases[] = {
      {"600 samples of 1 byte claim exactly the limit", payload_of(full_f1), 1, nullptr, 600},
      {"one byte more is refused before decompressing", payload_of(3005, full_f1), 1,
       "chunk claims 3005 bytes, more than 3004", 0},
      {"more than 600 samples", payload_of(n601), 1, "chunk size 3004 does not match 601 frames of 1 bytes", 0},
      {"body shorter than its count says", payload_of(body_of(2, {{1, 2, 3, 4}})), 4,
       "chunk size 12 does not match 2 frames of 4 bytes", 0},
      {"samples of another size", payload_of(body_of(1, {{1, 2, 3, 4}})), 2,
       "chunk size 12 does not match 1 frames of 2 bytes", 0},
      {"count only, no samples", payload_of(body_of(0, {})), 4, nullptr, 0},
      {"body of 3 bytes", payload_of(Bytes{0, 0, 0}), 4, "empty chunk", 0},
      {"empty body", payload_of(Bytes{}), 4, "empty chunk", 0},
      {"nothing after the length", Bytes{0, 0, 0, 0}, 4, "empty chunk", 0},
      {"3 bytes", Bytes{4, 0, 0}, 4, "short chunk", 0},
      {"nothing", Bytes{}, 4, "short chunk", 0},
  };
  for (const auto& c : cases) {
    auto chunk = decode_chunk(c.payload, c.frame_size);
    if (c.reason == nullptr) {
      ASSERT_TRUE(chunk) << c.name << ": " << chunk.error().message();
      EXPECT_EQ(chunk->size(), c.samples) << c.name;
    } else {
      ASSERT_FALSE(chunk) << c.name;
      EXPECT_EQ(chunk.error().kind, RecordError::Kind::InvalidFormat) << c.name;
      EXPECT_EQ(chunk.error().reason, c.reason) << c.name;
    }
  }
  EXPECT_EQ(max_chunk_body(1), 3004u);
  EXPECT_EQ(max_chunk_body(1048576), 600u * 1048580u + 4);
  EXPECT_EQ(max_chunk_body(UINT64_MAX - 2), UINT64_MAX);
}

TEST(TlrcChunkCodec, DecompressorFailuresAreIoErrorsWithTheLibrarysMessage) {
  const Bytes body = body_of(2, {{1, 2, 3, 4}, {0, 0, 0, 1}});
  Bytes truncated = payload_of(body);
  truncated.pop_back();
  Bytes garbage = {20, 0, 0, 0, 'n', 'o', 't', ' ', 'z', 's', 't', 'd'};
  struct Case {
    const char* name;
    Bytes payload;
  };
  const Case cases[] = {
      {"content larger than claimed", payload_of(19, body)},
      {"content larger than claimed, size not declared", payload_without_size(19, body)},
      {"truncated frame", truncated},
      {"not a frame", garbage},
  };
  for (const auto& c : cases) {
    auto chunk = decode_chunk(c.payload, 4);
    ASSERT_FALSE(chunk) << c.name;
    EXPECT_EQ(chunk.error().kind, RecordError::Kind::Io) << c.name;
    EXPECT_EQ(chunk.error().io.code, 0) << c.name;
    EXPECT_FALSE(chunk.error().message().empty()) << c.name;
    EXPECT_EQ(chunk.error().message().find("invalid"), std::string::npos) << c.name;
  }
  EXPECT_EQ(decode_chunk(payload_of(19, body), 4).error().message(), "Destination buffer is too small");
  // The same words the library gives for the claimed capacity.
  Bytes out(20);
  const size_t r = ZSTD_decompress(out.data(), out.size(), garbage.data() + 4, garbage.size() - 4);
  ASSERT_TRUE(ZSTD_isError(r));
  EXPECT_EQ(decode_chunk(garbage, 4).error().message(), ZSTD_getErrorName(r));
}

TEST(TlrcChunkCodec, ClaimLargerThanTheContentIsOnlyABound) {
  // What counts is the body actually decompressed, with or without a declared content size.
  const Bytes body = body_of(1, {{1, 2, 3, 4}});
  for (const Bytes& payload : {payload_of(400, body), payload_without_size(400, body), payload_without_size(12, body)}) {
    auto chunk = decode_chunk(payload, 4);
    ASSERT_TRUE(chunk) << chunk.error().message();
    EXPECT_EQ(sample_bytes(chunk->sample(0)), (Bytes{1, 2, 3, 4}));
  }
}

TEST(TlrcChunkCodec, LargeClaimOnATinyPayloadDecodes) {
  // A 1 MiB sample layout allows claims of about 600 MiB; a chunk of a few bytes must not need a
  // buffer of that size to be read.
  const Bytes body = body_of(0, {});
  auto chunk = decode_chunk(payload_without_size(static_cast<uint32_t>(max_chunk_body(1048576)), body), 1048576);
  ASSERT_TRUE(chunk) << chunk.error().message();
  EXPECT_EQ(chunk->size(), 0u);
}

// Frames written by hand: magic, then the frame header and blocks given.
Bytes frames_of(const Bytes& rest) {
  Bytes out = {0x28, 0xB5, 0x2F, 0xFD};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// A 3-byte block header: size, type (0 raw, 1 run-length), last block or not.
Bytes block_header(uint32_t size, uint32_t type, bool last) {
  const uint32_t v = (size << 3) | (type << 1) | (last ? 1u : 0u);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(TlrcChunkCodec, BufferIsBoundedByWhatTheFramesCanHold) {
  const uint64_t huge_claim = max_chunk_body(1048576);  // about 600 MiB
  const Bytes small = payload_of(body_of(1, {{1, 2, 3, 4}}));
  const Bytes unsized = payload_without_size(12, body_of(1, {{1, 2, 3, 4}}));
  // Single segment, 8-byte content size of 600 MiB, then one run-length block of one byte.
  Bytes lying = frames_of({0xE0});
  for (int i = 0; i < 8; ++i) lying.push_back(static_cast<uint8_t>((uint64_t{600} << 20) >> (8 * i)));
  lying = cat({lying, block_header(1, 1, true), {0x41}});
  const Bytes garbage = {'n', 'o', 't', ' ', 'z', 's', 't', 'd'};
  struct Case {
    const char* name;
    Bytes frames;
    uint64_t claimed;
    uint64_t capacity;  // 0: refused
  };
  const Case cases[] = {
      {"declared size", Bytes(small.begin() + 4, small.end()), 400, 12},
      {"declared size far beyond what a few bytes hold", lying, huge_claim, lying.size() * kMaxZstdExpansion},
      {"not frames at all", garbage, huge_claim, garbage.size() * kMaxZstdExpansion},
      {"no size declared: the claim", Bytes(unsized.begin() + 4, unsized.end()), 20, 20},
      {"declared size above the claim", Bytes(small.begin() + 4, small.end()), 11, 0},
  };
  for (const auto& c : cases) {
    auto capacity = chunk_buffer_capacity(c.frames, c.claimed);
    if (c.capacity == 0) {
      ASSERT_FALSE(capacity) << c.name;
      EXPECT_EQ(capacity.error().message(), "Destination buffer is too small") << c.name;
    } else {
      ASSERT_TRUE(capacity) << c.name;
      EXPECT_EQ(*capacity, c.capacity) << c.name;
    }
  }
  // Claiming the declared 600 MiB: the library's own verdict, from a buffer of a few MiB.
  auto chunk = decode_chunk(cat({{0, 0, 0x80, 0x25}, lying}), 1048576);
  ASSERT_FALSE(chunk);
  EXPECT_EQ(chunk.error().message(), "Data corruption detected");
}

TEST(TlrcChunkCodec, RunLengthBlocksLargerThanUsualDecode) {
  // No size declared, a 2 MiB window, a raw block with the count and the tick, then one
  // run-length block of 600000 bytes: more than the library's usual 128 KiB per block, which its
  // decompressor still accepts.
  const uint32_t f = 600000;
  const Bytes frames = cat({frames_of({0x00, 0x58}), block_header(8, 0, false), {1, 0, 0, 0, 7, 0, 0, 0},
                            block_header(f, 1, true), {0x5A}});
  Bytes payload;
  put_u32(payload, 8 + f);
  payload.insert(payload.end(), frames.begin(), frames.end());
  auto chunk = decode_chunk(payload, f);
  ASSERT_TRUE(chunk) << chunk.error().message();
  ASSERT_EQ(chunk->size(), 1u);
  EXPECT_EQ(chunk->tick(0), 7u);
  EXPECT_EQ(sample_bytes(chunk->sample(0)), Bytes(f, 0x5A));
}

TEST(TlrcChunkCodec, AcceptsALegacyFrame) {
  // A version 0.7 frame with one raw block: magic, frame header (single segment, 1-byte content
  // size), block header (raw, length), the 10 body bytes, end block.
  auto chunk = decode_chunk(legacy_payload(), 2);
  ASSERT_TRUE(chunk) << chunk.error().message();
  ASSERT_EQ(chunk->size(), 1u);
  EXPECT_EQ(chunk->tick(0), 7u);
  EXPECT_EQ(sample_bytes(chunk->sample(0)), (Bytes{0xAB, 0xCD}));
}

TEST(TlrcChunkCodec, ReusedContextGivesTheSameResults) {
  // A context that just failed on a bad frame must decode the next chunk as a fresh one would.
  const Bytes body = body_of(3, {{1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 1}});
  Bytes truncated = payload_of(body);
  truncated.resize(truncated.size() - 2);
  const std::vector<std::pair<Bytes, uint64_t>> sequence = {
      {payload_of(body), 4},        {Bytes{20, 0, 0, 0, 1, 2, 3, 4, 5, 6}, 4}, {payload_of(body), 4},
      {truncated, 4},               {legacy_payload(), 2},                     {payload_without_size(28, body), 4},
      {payload_of(19, body), 4},    {payload_of(body), 4},
  };
  ChunkDecompressor reused;
  for (size_t i = 0; i < sequence.size(); ++i) {
    const auto& [payload, f] = sequence[i];
    auto fresh = decode_chunk(payload, f);
    auto again = reused.decode(payload, f);
    ASSERT_EQ(fresh.has_value(), again.has_value()) << i;
    if (!fresh) {
      EXPECT_EQ(fresh.error().message(), again.error().message()) << i;
      continue;
    }
    ASSERT_EQ(fresh->size(), again->size()) << i;
    for (uint32_t k = 0; k < fresh->size(); ++k) {
      EXPECT_EQ(fresh->tick(k), again->tick(k)) << i;
      EXPECT_EQ(sample_bytes(fresh->sample(k)), sample_bytes(again->sample(k))) << i;
    }
  }
}

TEST(TlrcChunkCodec, SamplesOutliveTheChunk) {
  ByteBlock kept;
  {
    auto chunk = decode_chunk(payload_of(body_of(2, {{5, 5}, {1, 0}})), 2);
    ASSERT_TRUE(chunk);
    kept = chunk->sample(1);
  }
  EXPECT_EQ(sample_bytes(kept), (Bytes{4, 5}));
}

TEST(TlrcChunkCodec, XorOfEveryLength) {
  for (size_t n = 0; n < 40; ++n) {
    Bytes a(n), b(n), out(n);
    for (size_t i = 0; i < n; ++i) {
      a[i] = static_cast<uint8_t>(i * 7 + 1);
      b[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    xor_bytes(out.data(), a.data(), b.data(), n);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], a[i] ^ b[i]) << n << " " << i;
  }
}

}  // namespace
}  // namespace revaz::recording
