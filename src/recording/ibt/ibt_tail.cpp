#include "recording/ibt/ibt_tail.h"

#include <array>
#include <vector>

#include "recording/ibt/ibt_format.h"
#include "sdk/sdk_header.h"
#include "sdk/session/session_text.h"
#include "sdk/var_header.h"

namespace revaz::recording {

namespace {

constexpr uint64_t kPrefixSize = 144;  // header and disk sub-header

template <class T>
platform::Unexpected<RecordError> fail(T&& error) {
  return platform::unexpected(RecordError(std::forward<T>(error)));
}

// Reads size bytes at offset into a new buffer. The area is first checked against the file's
// current size, so a header that names more than the file holds fails as a short read would,
// without allocating for it. Offsets and sizes are at most 2^31 × 144, so the sum cannot wrap.
// An empty area reads nothing, so where the header puts it does not matter.
RecordResult<std::vector<uint8_t>> read_area(platform::File& file, uint64_t offset, uint64_t size) {
  if (size == 0) return std::vector<uint8_t>();
  auto file_size = file.size();
  if (!file_size) return fail(std::move(file_size).error());
  if (offset > *file_size || size > *file_size - offset) return fail(platform::unexpected_eof());
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (auto read = file.read_exact_at(offset, bytes); !read) return fail(std::move(read).error());
  return bytes;
}

}  // namespace

RecordResult<IbtTail> IbtTail::open(const std::string& path) {
  auto file = platform::File::open_read(path);
  if (!file) return fail(std::move(file).error());
  IbtTail tail(path, std::move(*file));

  std::array<uint8_t, kPrefixSize> prefix{};
  if (auto read = tail.file_.read_exact_at(0, prefix); !read) return fail(std::move(read).error());
  auto parsed = sdk::SdkHeader::parse(prefix);
  if (!parsed) return fail(std::move(parsed).error());
  const sdk::SdkHeader header = *parsed;
  if (header.numBuf != 1 || header.bufLen <= 0) return fail(ibt_format_error("not a disk telemetry file"));

  auto var_bytes = read_area(tail.file_, uint64_t(header.varHeaderOffset),
                             uint64_t(header.numVars) * sdk::VarHeader::kSize);
  if (!var_bytes) return fail(std::move(var_bytes).error());
  auto vars = sdk::parse_var_headers(*var_bytes, uint64_t(header.numVars));
  if (!vars) return fail(std::move(vars).error());

  auto session_bytes = read_area(tail.file_, uint64_t(header.sessionInfoOffset), uint64_t(header.sessionInfoLen));
  if (!session_bytes) return fail(std::move(session_bytes).error());

  tail.layout_ = sdk::Layout::make(std::move(*vars), header.tickRate, uint64_t(header.bufLen));
  if (header.varBuf[0].bufOffset < 0) return fail(ibt_format_error("bad data offset"));
  tail.data_offset_ = uint64_t(header.varBuf[0].bufOffset);
  tail.tick_var_ = tail.layout_->var_ref("SessionTick");

  auto records = tail.record_count();
  if (!records) return fail(std::move(records).error());
  tail.next_record_ = *records == 0 ? 0 : *records - 1;

  tail.pending_.push_back(StreamEvent::layout(tail.layout_));
  tail.pending_.push_back(StreamEvent::session_info(
      static_cast<uint32_t>(header.sessionInfoUpdate),
      std::make_shared<const std::string>(sdk::decode_session_text(*session_bytes))));
  return tail;
}

RecordResult<uint64_t> IbtTail::record_count() const {
  auto size = file_.size();
  if (!size) return fail(std::move(size).error());
  if (*size < data_offset_) return uint64_t{0};
  return (*size - data_offset_) / layout_->sample_len();
}

RecordResult<void> IbtTail::poll() {
  auto count = record_count();
  if (!count) return fail(std::move(count).error());
  const uint64_t sample_len = layout_->sample_len();
  while (next_record_ < *count) {
    // The record is complete in the file, so its buffer is no larger than the file.
    std::vector<uint8_t> bytes(static_cast<size_t>(sample_len));
    if (auto read = file_.read_exact_at(data_offset_ + next_record_ * sample_len, bytes); !read) {
      return fail(std::move(read).error());
    }
    const auto tick = tick_var_.read_i32(bytes);
    const uint32_t tick_value = tick ? static_cast<uint32_t>(*tick) : static_cast<uint32_t>(next_record_);
    pending_.push_back(StreamEvent::frame(ByteBlock::adopt(std::move(bytes)), tick_value));
    ++next_record_;
  }
  return {};
}

NextEvent IbtTail::next_event() {
  if (pending_.empty()) {
    if (auto polled = poll(); !polled) return platform::unexpected(std::move(polled).error());
  }
  if (pending_.empty()) return std::optional<StreamEvent>();
  NextEvent event(std::optional<StreamEvent>(std::move(pending_.front())));
  pending_.pop_front();
  return event;
}

}  // namespace revaz::recording
