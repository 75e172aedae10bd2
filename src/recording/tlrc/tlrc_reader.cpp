/*
 * TlrcReader::open checks the fixed file header and finds where the records end: before the
 * trailer if one is present, else at the file end. It scans the record headers into records_,
 * parses the first record as Meta, and builds the chunk index from the last Index record or by
 * decoding every chunk. next_event then walks records_ from cursor_, replaying one record at a
 * time into pending_ and handing its events out one per call. Every payload passes through
 * read_record, which rechecks the length against limit_, reads into the shared payload_ and
 * verifies the CRC. A span it returns is valid only until the next read.
 */
#include "recording/tlrc/tlrc_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"
#include "recording/tlrc/tlrc_chunk_codec.h"
#include "recording/tlrc/tlrc_index.h"
#include "recording/tlrc/tlrc_layout_record.h"
#include "recording/tlrc/tlrc_session_record.h"

namespace revaz::recording {

namespace {

RecordError invalid(std::string reason) { return RecordError::invalid_format(kTlrcFormat, std::move(reason)); }

RecordError io(platform::IoError e) { return RecordError(std::move(e)); }

}  // namespace

RecordResult<TlrcReader> TlrcReader::open(BufferedFileReader input) {
  TlrcReader reader(std::move(input));

  std::array<uint8_t, kTlrcFileHeaderSize> header{};
  // The header is the magic followed by a little-endian u16 version at byte 4. A file shorter than
  // the header fails here.
  if (!reader.input_.read_exact_at(0, header)) return platform::unexpected(invalid("file too short"));
  if (!std::equal(kTlrcMagic.begin(), kTlrcMagic.end(), header.begin())) return platform::unexpected(invalid("bad magic"));
  const uint16_t version = platform::load_le<uint16_t>(header.data() + 4);
  if (version != kTlrcVersion) return platform::unexpected(RecordError::unsupported_version(kTlrcFormat, version));

  auto size = reader.input_.size();
  if (!size) return platform::unexpected(io(std::move(size).error()));
  uint64_t limit = *size;
  // A trailer is only looked for when the file is at least twice the trailer size. Otherwise the
  // whole file is scanned, and scan handles a partial trailer.
  if (*size >= 2 * kTlrcTrailerSize) {
    std::array<uint8_t, kTlrcTrailerSize> tail{};
    if (auto r = reader.input_.read_exact_at(*size - kTlrcTrailerSize, tail); !r) {
      return platform::unexpected(io(std::move(r).error()));
    }
    // When the last block is not a trailer, it stays part of the record area.
    if (is_tlrc_trailer(tail)) limit = *size - kTlrcTrailerSize;
  }
  if (auto r = reader.scan(limit); !r) return platform::unexpected(std::move(r).error());

  if (reader.records_.empty()) return platform::unexpected(invalid("no records"));
  if (reader.records_.front().kind != static_cast<uint8_t>(TlrcRecordKind::Meta)) {
    return platform::unexpected(invalid("first record is not Meta"));
  }
  // The Meta payload is parsed before build_index runs, because read_record reuses payload_ and
  // the span would be overwritten.
  auto meta_payload = reader.read_record(reader.records_.front().offset);
  if (!meta_payload) return platform::unexpected(std::move(meta_payload).error());
  auto meta = parse_meta(*meta_payload);
  if (!meta) return platform::unexpected(std::move(meta).error());
  reader.meta_ = std::move(*meta);

  auto index = reader.build_index();
  if (!index) return platform::unexpected(std::move(index).error());
  reader.chunk_index_ = std::move(*index);
  // Replay starts after the Meta record, which open has already consumed.
  reader.cursor_ = 1;
  return reader;
}

// The walk starts right after the file header and stops once fewer bytes than a record header
// remain. An unknown kind is an error. A record reaching past limit silently ends the scan,
// dropping it and everything after it.
RecordResult<void> TlrcReader::scan(uint64_t limit) {
  limit_ = limit;
  uint64_t offset = kTlrcFileHeaderSize;
  std::array<uint8_t, kTlrcRecordHeaderSize> head{};
  while (offset <= limit && limit - offset >= kTlrcRecordHeaderSize) {
    const uint64_t left = limit - offset;
    if (left < kTlrcTrailerSize) {
      // A finished file whose trailer was cut short ends in part of that trailer, which is an
      // incomplete tail rather than a record.
      std::array<uint8_t, kTlrcTrailerSize> tail{};
      const auto rest = std::span<uint8_t>(tail).first(static_cast<size_t>(left));
      if (auto r = input_.read_exact_at(offset, rest); !r) return platform::unexpected(io(std::move(r).error()));
      if (is_tlrc_trailer_prefix(rest)) break;
    }
    if (auto r = input_.read_exact_at(offset, head); !r) return platform::unexpected(io(std::move(r).error()));
    const auto h = TlrcRecordHeader::decode(head);
    if (!is_tlrc_record_kind(h.kind)) {
      return platform::unexpected(invalid("unknown record kind " + std::to_string(h.kind) + " at byte " + std::to_string(offset)));
    }
    // Both terms are far below 2^64: offset <= limit <= the file size.
    const uint64_t next = offset + kTlrcRecordHeaderSize + h.length;
    if (next > limit) break;  // cut in the middle: the recorder stopped while writing it
    // Only records whose full length lies within limit are listed, which read_record relies on.
    records_.push_back(RecordEntry{offset, h.kind});
    offset = next;
  }
  return {};
}

RecordResult<std::span<const uint8_t>> TlrcReader::read_record(uint64_t offset) {
  std::array<uint8_t, kTlrcRecordHeaderSize> head{};
  if (auto r = input_.read_exact_at(offset, head); !r) return platform::unexpected(io(std::move(r).error()));
  const auto h = TlrcRecordHeader::decode(head);
  // The scan only listed records that end within the file; a length that no longer does means
  // the file changed since, and must not size an allocation.
  if (offset > limit_ || limit_ - offset < kTlrcRecordHeaderSize + uint64_t{h.length}) {
    return platform::unexpected(io(platform::unexpected_eof()));
  }
  // The returned span points into payload_, so the next read_record call invalidates it.
  payload_.resize(h.length);
  if (auto r = input_.read_exact_at(offset + kTlrcRecordHeaderSize, payload_); !r) {
    return platform::unexpected(io(std::move(r).error()));
  }
  // A checksum failure carries the offset of the record header.
  if (tlrc_crc32(payload_) != h.crc) return platform::unexpected(RecordError::checksum(kTlrcFormat, offset));
  return std::span<const uint8_t>(payload_);
}

// The Index record is used only when its entry count equals the number of Chunk records. Entries
// are then matched to chunks by order, and their offsets are not compared. For example, 3 chunks
// with a 2-entry index fall back to decoding. Only the last Index record in the file is
// considered.
RecordResult<std::vector<ChunkIndexEntry>> TlrcReader::build_index() {
  std::vector<size_t> chunks;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].kind == static_cast<uint8_t>(TlrcRecordKind::Chunk)) chunks.push_back(i);
  }

  const auto last_index = std::find_if(records_.rbegin(), records_.rend(), [](const RecordEntry& r) {
    return r.kind == static_cast<uint8_t>(TlrcRecordKind::Index);
  });
  if (last_index != records_.rend()) {
    auto payload = read_record(last_index->offset);
    if (!payload) return platform::unexpected(std::move(payload).error());
    auto entries = parse_index_record(*payload);
    if (!entries) return platform::unexpected(std::move(entries).error());
    if (entries->size() == chunks.size()) {
      std::vector<ChunkIndexEntry> index(chunks.size());
      for (size_t k = 0; k < chunks.size(); ++k) {
        index[k] = ChunkIndexEntry{chunks[k], (*entries)[k].first_tick, (*entries)[k].last_tick};
      }
      return index;
    }
  }

  // No usable Index record: learn every chunk's ticks by decoding it.
  std::vector<ChunkIndexEntry> index;
  std::optional<uint64_t> frame_size;
  for (size_t i = 0; i < records_.size(); ++i) {
    const auto kind = static_cast<TlrcRecordKind>(records_[i].kind);
    if (kind == TlrcRecordKind::Layout) {
      auto payload = read_record(records_[i].offset);
      if (!payload) return platform::unexpected(std::move(payload).error());
      auto layout = parse_layout_record(*payload);
      if (!layout) return platform::unexpected(std::move(layout).error());
      // A later Layout replaces the sample length, so each chunk is decoded with the most recent
      // layout before it.
      frame_size = (*layout)->sample_len();
    } else if (kind == TlrcRecordKind::Chunk) {
      if (!frame_size) return platform::unexpected(invalid("chunk before layout"));
      auto payload = read_record(records_[i].offset);
      if (!payload) return platform::unexpected(std::move(payload).error());
      auto chunk = decompressor_.decode(*payload, *frame_size);
      if (!chunk) return platform::unexpected(std::move(chunk).error());
      // The decoding path leaves out chunks with no samples, while the Index path keeps one entry
      // per Chunk record.
      if (chunk->size() > 0) index.push_back(ChunkIndexEntry{i, chunk->tick(0), chunk->tick(chunk->size() - 1)});
    }
  }
  return index;
}

// A Layout sets layout_, which later chunks are decoded against. A Session becomes one event with
// shared text. A Chunk becomes one frame event per sample, with its tick. Meta and Index produce
// nothing. Events are pushed only after their record decodes fully.
RecordResult<void> TlrcReader::replay(const RecordEntry& record) {
  switch (static_cast<TlrcRecordKind>(record.kind)) {
    case TlrcRecordKind::Layout: {
      auto payload = read_record(record.offset);
      if (!payload) return platform::unexpected(std::move(payload).error());
      auto layout = parse_layout_record(*payload);
      if (!layout) return platform::unexpected(std::move(layout).error());
      layout_ = *layout;
      pending_.push_back(StreamEvent::layout(std::move(*layout)));
      return {};
    }
    case TlrcRecordKind::Session: {
      auto payload = read_record(record.offset);
      if (!payload) return platform::unexpected(std::move(payload).error());
      auto session = parse_session_record(*payload);
      if (!session) return platform::unexpected(std::move(session).error());
      pending_.push_back(StreamEvent::session_info(
          session->update, std::make_shared<const std::string>(std::move(session->text))));
      return {};
    }
    case TlrcRecordKind::Chunk: {
      if (!layout_) return platform::unexpected(invalid("chunk before layout"));
      auto payload = read_record(record.offset);
      if (!payload) return platform::unexpected(std::move(payload).error());
      auto chunk = decompressor_.decode(*payload, layout_->sample_len());
      if (!chunk) return platform::unexpected(std::move(chunk).error());
      for (uint32_t k = 0; k < chunk->size(); ++k) pending_.push_back(StreamEvent::frame(chunk->sample(k), chunk->tick(k)));
      return {};
    }
    case TlrcRecordKind::Meta:
    case TlrcRecordKind::Index: return {};
  }
  return {};
}

// cursor_ advances before replay, so a failing record is reported once and skipped on the next
// call. A record that yields no events simply loops on to the next one.
NextEvent TlrcReader::next_event() {
  for (;;) {
    if (pending_head_ < pending_.size()) return NextEvent(std::optional<StreamEvent>(std::move(pending_[pending_head_++])));
    pending_.clear();
    pending_head_ = 0;
    // Once every record has been consumed, this and every later call return an empty optional.
    if (cursor_ >= records_.size()) return std::optional<StreamEvent>();
    const RecordEntry record = records_[cursor_++];
    if (auto r = replay(record); !r) return platform::unexpected(std::move(r).error());
  }
}

}  // namespace revaz::recording
