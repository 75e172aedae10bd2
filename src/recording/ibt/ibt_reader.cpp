/*
 * Opens a finished .ibt file in a fixed order: header, disk sub-header, descriptors, session text,
 * then one pass over the records that stores a tick for each complete record. Each step checks its
 * bytes before the next seek, and any failure returns from open with the reader discarded. After
 * open the source sits at the first record again. next_event then moves stage_ through layout and
 * session info before reading records in order, with cursor_ indexing ticks_.
 */
#include "recording/ibt/ibt_reader.h"

#include <new>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "recording/ibt/ibt_format.h"
#include "recording/ibt/ibt_session_text.h"
#include "sdk/sdk_header.h"
#include "sdk/var_ref.h"
#include "sdk/var_type.h"

namespace revaz::recording {

namespace {

constexpr uint64_t kDiskHeaderEnd = sdk::SdkHeader::kSize + sdk::DiskSubHeader::kSize;

// numBuf only has to be non-zero here; open rejects every count other than one with its own, more
// specific message.
bool dimensions_are_sane(const sdk::SdkHeader& h) {
  return h.tickRate >= 1 && h.tickRate <= IbtReader::kMaxTickRate && h.numVars >= 1 &&
         h.numVars <= IbtReader::kMaxVars && h.bufLen >= 1 && h.bufLen <= IbtReader::kMaxLength &&
         h.sessionInfoLen <= IbtReader::kMaxLength && h.numBuf != 0;
}

// The areas must come in the order header, sub-header, descriptors, session text, records,
// without overlap, and the records must start inside the file. The header's fields are
// non-negative 32-bit values, so these 64-bit sums cannot overflow.
bool regions_are_ordered(const sdk::SdkHeader& h, int64_t data_offset, uint64_t file_length) {
  const int64_t vars_end = int64_t{h.varHeaderOffset} + int64_t{h.numVars} * int64_t{sdk::VarHeader::kSize};
  const int64_t session_end = int64_t{h.sessionInfoOffset} + int64_t{h.sessionInfoLen};
  return uint64_t(h.varHeaderOffset) >= kDiskHeaderEnd && data_offset >= 0 && vars_end <= h.sessionInfoOffset &&
         session_end <= data_offset && uint64_t(data_offset) <= file_length;
}

// Wraps any error convertible to RecordError, so errors from the SDK, the file and the format all
// leave open the same way.
template <class T>
platform::Unexpected<RecordError> fail(T&& error) {
  return platform::unexpected(RecordError(std::forward<T>(error)));
}

}  // namespace

RecordResult<sdk::SharedLayout> build_ibt_layout(std::vector<sdk::VarHeader> vars, int32_t tick_rate,
                                                 uint64_t sample_len) {
  std::unordered_set<std::string> names;
  names.reserve(vars.size());
  for (const auto& var : vars) {
    const uint64_t size = sdk::var_type_size(var.type);
    uint64_t bytes = 0;
    uint64_t end = 0;
    // The builtins catch wraparound: with a count near 2^64, the plain product would wrap to a
    // small value and pass end <= sample_len.
    const bool fits = !__builtin_mul_overflow(var.count, size, &bytes) &&
                      !__builtin_add_overflow(var.offset, bytes, &end) && var.count != 0 && end <= sample_len;
    // insert reports false in .second for a name already in the set, which is how a duplicate is
    // caught.
    if (!fits || var.name.empty() || !names.insert(var.name).second) {
      return fail(ibt_format_error("invalid or duplicate variable descriptor"));
    }
  }
  return sdk::Layout::make(std::move(vars), tick_rate, sample_len);
}

RecordResult<IbtReader> IbtReader::open(platform::File file) {
  auto source = FileSource::make(std::move(file), kIbtFormat);
  if (!source) return fail(std::move(source).error());
  IbtReader reader(std::move(*source));
  FileSource& in = reader.file_;

  auto header_bytes = in.read_block(sdk::SdkHeader::kSize);
  if (!header_bytes) return fail(std::move(header_bytes).error());
  auto parsed = sdk::SdkHeader::parse(*header_bytes);
  if (!parsed) return fail(std::move(parsed).error());
  const sdk::SdkHeader header = *parsed;
  if (!dimensions_are_sane(header)) return fail(ibt_format_error("invalid SDK dimensions or tick rate"));
  if (header.numBuf != 1) {
    return fail(ibt_format_error("expected a disk file with one buffer, not a shared-memory dump"));
  }

  auto sub_header_bytes = in.read_block(sdk::DiskSubHeader::kSize);
  if (!sub_header_bytes) return fail(std::move(sub_header_bytes).error());
  auto sub_header = sdk::DiskSubHeader::parse(*sub_header_bytes);
  if (!sub_header) return fail(std::move(sub_header).error());
  reader.disk_sub_header_ = *sub_header;

  const int64_t data_offset = header.varBuf[0].bufOffset;
  if (!regions_are_ordered(header, data_offset, in.length())) {
    return fail(ibt_format_error("overlapping or out-of-bounds disk regions"));
  }
  reader.data_offset_ = static_cast<uint64_t>(data_offset);

  // Both reads below lie inside the file (checked above), so nothing is allocated beyond it.
  if (auto moved = in.seek(uint64_t(header.varHeaderOffset)); !moved) return fail(std::move(moved).error());
  auto var_bytes = in.read_block(uint64_t(header.numVars) * sdk::VarHeader::kSize);
  if (!var_bytes) return fail(std::move(var_bytes).error());
  auto vars = sdk::parse_var_headers(*var_bytes, uint64_t(header.numVars));
  if (!vars) return fail(std::move(vars).error());
  const uint64_t sample_len = uint64_t(header.bufLen);
  auto layout = build_ibt_layout(std::move(*vars), header.tickRate, sample_len);
  if (!layout) return fail(std::move(layout).error());
  reader.layout_ = std::move(*layout);

  if (auto moved = in.seek(uint64_t(header.sessionInfoOffset)); !moved) return fail(std::move(moved).error());
  auto session_bytes = in.read_block(uint64_t(header.sessionInfoLen));
  if (!session_bytes) return fail(std::move(session_bytes).error());
  auto text = decode_ibt_session_text(*session_bytes);
  if (!text) return fail(std::move(text).error());
  reader.session_text_ = std::make_shared<const std::string>(std::move(*text));
  reader.session_counter_ = static_cast<uint32_t>(header.sessionInfoUpdate);

  // For example, a 10,000-byte file with data at 1,000 and 400-byte samples gives 9,000 / 400 = 22
  // records with 200 bytes left over, so truncated_ is set and the partial record is never
  // indexed.
  const uint64_t data_bytes = in.length() - reader.data_offset_;
  const uint64_t records = data_bytes / sample_len;
  reader.truncated_ = data_bytes % sample_len != 0;

  // Without SessionTick every tick is the record ordinal, which is why the record count is limited
  // only on that branch.
  sdk::VarRef tick_var = sdk::VarRef::absent();
  if (const sdk::VarHeader* session_tick = reader.layout_->find("SessionTick")) {
    if (session_tick->type != sdk::VarType::Int || session_tick->count != 1) {
      return fail(ibt_format_error("SessionTick must be a scalar SDK integer"));
    }
    tick_var = reader.layout_->var_ref("SessionTick");
  } else if (records > kMaxOrdinalRecords) {
    return fail(ibt_format_error("record ordinals exceed the tick contract"));
  }

  // The reservation is sized from the file, so a large file can fail here; both exceptions become
  // a format error instead of escaping open.
  try {
    reader.ticks_.reserve(records);
  } catch (const std::bad_alloc&) {
    return fail(ibt_format_error("tick index allocation failed"));
  } catch (const std::length_error&) {
    return fail(ibt_format_error("tick index allocation failed"));
  }

  // Every record is read once here only to learn its tick; the seek after the loop puts the source
  // back so next_event replays from the first record.
  if (auto moved = in.seek(reader.data_offset_); !moved) return fail(std::move(moved).error());
  for (uint64_t record = 0; record < records; ++record) {
    auto sample = in.read_block(sample_len);
    if (!sample) return fail(std::move(sample).error());
    // The descriptor was checked to lie inside the sample, so the read always succeeds.
    const auto tick = tick_var.is_absent() ? std::optional<int32_t>() : tick_var.read_i32(*sample);
    // A tick is stored as its bit pattern, so a negative SessionTick becomes a large unsigned
    // value.
    reader.ticks_.push_back(tick ? static_cast<uint32_t>(*tick) : static_cast<uint32_t>(record));
  }
  if (auto moved = in.seek(reader.data_offset_); !moved) return fail(std::move(moved).error());
  return reader;
}

NextEvent IbtReader::next_event() {
  switch (stage_) {
    // Each stage returns once and advances, so the layout and session events come only from the
    // first two calls.
    case Stage::LayoutPending:
      stage_ = Stage::SessionInfoPending;
      return std::optional(StreamEvent::layout(layout_));
    case Stage::SessionInfoPending:
      stage_ = Stage::Records;
      return std::optional(StreamEvent::session_info(session_counter_, session_text_));
    case Stage::Records:
      break;
  }
  if (cursor_ == ticks_.size()) return std::optional<StreamEvent>();
  auto sample = file_.read_block(layout_->sample_len());
  // cursor_ advances only after a successful read, and a failed read_block leaves the file offset
  // alone, so the next call retries the same record.
  if (!sample) return platform::unexpected(std::move(sample).error());
  const uint32_t tick = ticks_[cursor_++];
  return std::optional(StreamEvent::frame(std::move(*sample), tick));
}

}  // namespace revaz::recording
