/*
 * Builds a recording in write order. make writes the file header and the Meta record. write_event
 * routes each event either to its own record or into the open chunk. flush_chunk turns the chunk
 * into a Chunk record and notes an index entry. finish writes the Index record and the trailer.
 * bytes_written_ always holds the offset of the next record, which lets index entries and the
 * trailer point back at records already written.
 */
#include "recording/tlrc/tlrc_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"
#include "recording/tlrc/tlrc_chunk_codec.h"
#include "recording/tlrc/tlrc_layout_record.h"
#include "recording/tlrc/tlrc_session_record.h"

namespace revaz::recording {

namespace {

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

RecordResult<TlrcWriter> TlrcWriter::make(BufferedFileWriter out, const Meta& meta, uint32_t frames_per_chunk) {
  // For example, 0 becomes 1, and anything above kMaxFramesPerChunk becomes kMaxFramesPerChunk.
  frames_per_chunk = std::clamp<uint32_t>(frames_per_chunk, 1, kMaxFramesPerChunk);
  const auto header = tlrc_file_header();
  if (auto r = out.write_all(header); !r) return platform::unexpected(RecordError(std::move(r).error()));
  // From here on a failure drops the writer, and with it the output, which flushes and closes.
  TlrcWriter writer(std::move(out), frames_per_chunk);
  // The header went straight to out before the writer existed, so the count starts past it and the
  // Meta record lands at offset kTlrcFileHeaderSize.
  writer.bytes_written_ = kTlrcFileHeaderSize;
  auto json = encode_meta(meta);
  if (!json) return platform::unexpected(std::move(json).error());
  if (auto r = writer.write_record(TlrcRecordKind::Meta, bytes_of(*json)); !r) {
    return platform::unexpected(std::move(r).error());
  }
  return writer;
}

RecordResult<void> TlrcWriter::write_record(TlrcRecordKind kind, std::span<const uint8_t> payload) {
  auto header = TlrcRecordHeader::frame(kind, payload);
  if (!header) return platform::unexpected(std::move(header).error());
  const auto head = header->encode();
  if (auto r = out_.write_all(head); !r) return platform::unexpected(RecordError(std::move(r).error()));
  if (auto r = out_.write_all(payload); !r) return platform::unexpected(RecordError(std::move(r).error()));
  // Advanced only after both the header and the payload are written, so the count stays at the end
  // of the last complete record.
  bytes_written_ += kTlrcRecordHeaderSize + payload.size();
  return {};
}

RecordResult<void> TlrcWriter::write_event(const StreamEvent& event) {
  if (const auto* layout = event.get_if<StreamEvent::Layout>()) {
    // Closing the chunk first keeps every chunk to samples of a single layout.
    if (auto r = flush_chunk(); !r) return r;
    auto payload = encode_layout_record(*layout->layout);
    if (!payload) return platform::unexpected(std::move(payload).error());
    frame_size_ = layout->layout->sample_len();
    return write_record(TlrcRecordKind::Layout, *payload);
  }
  if (const auto* info = event.get_if<StreamEvent::SessionInfo>()) {
    if (auto r = flush_chunk(); !r) return r;
    // A missing text is written as an empty one, giving a 4-byte payload.
    encode_session_record(info->update, info->text ? std::string_view(*info->text) : std::string_view{}, payload_);
    return write_record(TlrcRecordKind::Session, payload_);
  }
  if (const auto* frame = event.get_if<StreamEvent::Frame>()) return write_frame(*frame);
  // Any other event closes the open chunk and writes no record of its own.
  return flush_chunk();  // Disconnected
}

RecordResult<void> TlrcWriter::write_frame(const StreamEvent::Frame& frame) {
  if (!frame_size_) return platform::unexpected(RecordError::invalid_format(kTlrcFormat, "frame before layout"));
  const uint64_t f = *frame_size_;
  if (frame.sample.size() != f) {
    return platform::unexpected(RecordError::invalid_format(
        kTlrcFormat, "frame of " + std::to_string(frame.sample.size()) + " bytes, layout says " + std::to_string(f)));
  }
  const size_t n = static_cast<size_t>(f);  // at most 1 MiB: the layout record was accepted
  if (frames_in_chunk_ == 0) {
    // Four placeholder bytes for the sample count, which flush_chunk fills in. prev_frame_
    // restarts from zeros, so each chunk decodes without the chunks before it.
    chunk_.assign(4, 0);
    chunk_first_tick_ = frame.tick;
    prev_frame_.assign(n, 0);
  }
  const size_t at = chunk_.size();
  // Each sample adds a 4-byte tick and n delta bytes. For example, three 100-byte samples make 4 +
  // 3 × 104 = 316 bytes.
  chunk_.resize(at + 4 + n);
  platform::store_le<uint32_t>(chunk_.data() + at, frame.tick);
  // The stored bytes are the XOR of this sample and the previous one. The first sample of a chunk
  // is XORed with zeros, so it is stored as it is.
  xor_bytes(chunk_.data() + at + 4, frame.sample.data(), prev_frame_.data(), n);
  std::memcpy(prev_frame_.data(), frame.sample.data(), n);
  ++frames_in_chunk_;
  ++frames_written_;
  last_tick_ = frame.tick;
  // A full chunk is written at once, so at most frames_per_chunk_ samples wait in memory.
  if (frames_in_chunk_ >= frames_per_chunk_) return flush_chunk();
  return {};
}

RecordResult<void> TlrcWriter::flush_chunk() {
  if (frames_in_chunk_ == 0) return {};
  platform::store_le<uint32_t>(chunk_.data(), frames_in_chunk_);
  if (auto r = encode_chunk_payload(chunk_, payload_); !r) return r;
  // Taken before write_record, which advances bytes_written_ past this record.
  const uint64_t offset = bytes_written_;
  if (auto r = write_record(TlrcRecordKind::Chunk, payload_); !r) return r;
  // last_tick_ is set by every added sample, so for a non-empty chunk it holds that chunk's last
  // tick.
  index_.push_back(TlrcIndexEntry{offset, chunk_first_tick_, last_tick_.value_or(0)});
  frames_in_chunk_ = 0;
  // Flushed after each chunk so that the finished chunk reaches the operating system.
  if (auto r = out_.flush(); !r) return platform::unexpected(RecordError(std::move(r).error()));
  return {};
}

RecordResult<BufferedFileWriter> TlrcWriter::finish() && {
  if (auto r = flush_chunk(); !r) return platform::unexpected(std::move(r).error());
  if (auto r = encode_index_payload(index_, payload_); !r) return platform::unexpected(std::move(r).error());
  // Offset of the Index record, which the trailer points to.
  const uint64_t index_offset = bytes_written_;
  if (auto r = write_record(TlrcRecordKind::Index, payload_); !r) return platform::unexpected(std::move(r).error());
  const auto trailer = tlrc_trailer(index_offset);
  if (auto r = out_.write_all(trailer); !r) return platform::unexpected(RecordError(std::move(r).error()));
  if (auto r = out_.flush(); !r) return platform::unexpected(RecordError(std::move(r).error()));
  return std::move(out_);
}

}  // namespace revaz::recording
