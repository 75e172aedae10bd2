/*
 * Connects to the simulator's named shared memory and data-valid event through a replaceable
 * operating-system interface, then reads the header, variable descriptors, session text and the
 * newest sample by copying bounded ranges out of the view. open acquires the mapping, the view and
 * the event in that order, and releases whatever was already acquired when a later step fails.
 * From then on the client owns all three handles until close, which the destructor and
 * move-assignment both call. Every read is checked against the size recorded at open. read_latest
 * retries a copy up to three times when the simulator rewrites the slot mid-copy.
 */
#include "sdk/shared_memory_client.h"

#include <limits>
#include <span>
#include <utility>

#include "sdk/session/session_text.h"

namespace revaz::sdk {

namespace {

constexpr uint64_t kHeaderSize = SdkHeader::kSize;

// Where slot k's tickCount lies in the memory.
constexpr uint64_t tick_offset(size_t slot) { return 48 + 16 * static_cast<uint64_t>(slot); }

uint32_t wait_milliseconds(std::chrono::nanoseconds timeout) {
  // Negative and zero timeouts both become a zero wait, which only polls.
  if (timeout.count() <= 0) return 0;
  // Whole milliseconds by truncation: 1'999'999 ns gives 1 ms.
  auto ms = static_cast<uint64_t>(timeout.count() / 1'000'000);
  // Clamping instead of narrowing keeps a very long timeout from wrapping to a short 32-bit wait.
  return ms >= platform::kInfiniteWait ? platform::kInfiniteWait : static_cast<uint32_t>(ms);
}

}  // namespace

SdkResult<std::optional<SharedMemoryClient>> SharedMemoryClient::open() {
  return open(platform::system_shared_memory());
}

SdkResult<std::optional<SharedMemoryClient>> SharedMemoryClient::open(platform::SharedMemoryOs& os) {
  auto mapping = os.open_mapping(kMappingName);
  if (!mapping) {
    // Only a missing mapping means the simulator is not running.
    if (mapping.error().code == platform::kFileNotFoundHresult) return std::optional<SharedMemoryClient>();
    // Any other open failure, such as access denied, is a real error, not an absent simulator.
    return platform::unexpected(SdkError::windows(std::move(mapping).error()));
  }
  auto view = os.map_view(*mapping);
  if (!view) {
    platform::OsError err = std::move(view).error();
    // The event is not opened yet, so only the mapping needs releasing.
    os.close_mapping(*mapping);
    return platform::unexpected(SdkError::windows(std::move(err)));
  }
  // All later bounds come from this operating-system size, never from offsets in the header.
  uint64_t size = os.region_size(*view);
  auto event = os.open_event(kEventName);
  if (!event) {
    platform::OsError err = std::move(event).error();
    os.unmap_view(*view);
    os.close_mapping(*mapping);
    return platform::unexpected(SdkError::windows(std::move(err)));
  }
  // Built before the size check so that, on the too-short path, its destructor releases all three
  // handles.
  SharedMemoryClient client(os, *mapping, *event, *view, size);
  if (size < kHeaderSize) return platform::unexpected(SdkError::too_short(kHeaderSize, size));  // client closes
  return std::optional<SharedMemoryClient>(std::move(client));
}

// Nulling the source's os_ makes its destructor a no-op, so each handle is released exactly once.
SharedMemoryClient::SharedMemoryClient(SharedMemoryClient&& other) noexcept
    : os_(std::exchange(other.os_, nullptr)),
      mapping_(other.mapping_),
      event_(other.event_),
      view_(other.view_),
      size_(other.size_) {}

SharedMemoryClient& SharedMemoryClient::operator=(SharedMemoryClient&& other) noexcept {
  if (this != &other) {
    // Releases this client's own handles before it takes over the other's.
    close();
    os_ = std::exchange(other.os_, nullptr);
    mapping_ = other.mapping_;
    event_ = other.event_;
    view_ = other.view_;
    size_ = other.size_;
  }
  return *this;
}

SharedMemoryClient::~SharedMemoryClient() { close(); }

void SharedMemoryClient::close() {
  // A null os_ marks a moved-from or already closed client.
  if (os_ == nullptr) return;
  os_->unmap_view(view_);
  os_->close_event(event_);
  os_->close_mapping(mapping_);
  os_ = nullptr;
}

bool SharedMemoryClient::wait_data_valid(std::chrono::nanoseconds timeout) const {
  return os_->wait(event_, wait_milliseconds(timeout)) == platform::WaitResult::Signalled;
}

SdkResult<uint64_t> SharedMemoryClient::checked_range(int32_t start, uint64_t len) const {
  // A header offset widens with its sign: a negative one becomes a huge unsigned start and fails.
  auto s = static_cast<uint64_t>(static_cast<int64_t>(start));
  // Example: start -1 widens to 2^64-1, and len 144 wraps end to 143, which is below s and is
  // caught next.
  uint64_t end = s + len;
  if (end < s) return platform::unexpected(SdkError::too_short(std::numeric_limits<uint64_t>::max(), size_));
  // Example: start 112, len 1440 gives end 1552; a 1024-byte view fails with TooShort{1552, 1024}.
  if (end > size_) return platform::unexpected(SdkError::too_short(end, size_));
  return s;
}

SdkResult<SdkHeader> SharedMemoryClient::read_header() const {
  if (size_ < kHeaderSize) return platform::unexpected(SdkError::too_short(kHeaderSize, size_));
  std::array<uint8_t, kHeaderSize> bytes;
  // Copies into a private buffer so parsing sees one snapshot even while the simulator keeps
  // writing.
  os_->copy(view_, 0, bytes);
  return SdkHeader::parse(bytes);
}

SdkResult<std::vector<VarHeader>> SharedMemoryClient::read_var_headers(const SdkHeader& header) const {
  // numVars, like every length below, is non-negative in a parsed header.
  uint64_t len = static_cast<uint64_t>(header.numVars) * VarHeader::kSize;
  auto start = checked_range(header.varHeaderOffset, len);
  if (!start) return platform::unexpected(std::move(start).error());
  std::vector<uint8_t> bytes(static_cast<size_t>(len));
  os_->copy(view_, *start, bytes);
  return parse_var_headers(bytes, static_cast<uint64_t>(header.numVars));
}

SdkResult<std::string> SharedMemoryClient::read_session_text(const SdkHeader& header) const {
  auto start = checked_range(header.sessionInfoOffset, static_cast<uint64_t>(header.sessionInfoLen));
  if (!start) return platform::unexpected(std::move(start).error());
  std::vector<uint8_t> bytes(static_cast<size_t>(header.sessionInfoLen));
  os_->copy(view_, *start, bytes);
  return decode_session_text(bytes);
}

SdkResult<std::optional<int32_t>> SharedMemoryClient::read_latest(std::vector<uint8_t>& sample) const {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The header is read again on each attempt, so a retry picks whichever slot is newest by then.
    auto header = read_header();
    if (!header) return platform::unexpected(std::move(header).error());
    if ((header->status & 1) == 0 || header->numBuf <= 0) return std::optional<int32_t>();
    // Clamping keeps slot indices within varBuf; with numBuf 6 and an array of 4, only slots 0 to
    // 3 are searched.
    size_t slots = static_cast<size_t>(header->numBuf < SdkHeader::kMaxBufs ? header->numBuf : SdkHeader::kMaxBufs);
    size_t slot = newest_buffer_index(header->varBuf, slots);
    const VarBuf& buf = header->varBuf[slot];
    auto start = checked_range(buf.bufOffset, static_cast<uint64_t>(header->bufLen));
    if (!start) return platform::unexpected(std::move(start).error());
    sample.resize(static_cast<size_t>(header->bufLen));
    os_->copy(view_, *start, sample);
    // The acquire load reads the slot's live tick after the copy; if it still equals the header's
    // tick, say 500, the copy is whole, while 501 means a rewrite and another attempt.
    if (os_->load_i32_acquire(view_, tick_offset(slot)) == buf.tickCount) return std::optional<int32_t>(buf.tickCount);
    // Torn: the simulator rewrote the slot while we copied it.
  }
  return std::optional<int32_t>();
}

size_t newest_buffer_index(const std::array<VarBuf, 4>& slots, size_t count) {
  size_t best = 0;
  // Slot 0 is the first candidate even when count is 0 or 1.
  int32_t greatest = slots[0].tickCount;
  for (size_t k = 1; k < count && k < slots.size(); ++k) {
    // Using >= lets the later slot win ties.
    if (slots[k].tickCount >= greatest) {
      best = k;
      greatest = slots[k].tickCount;
    }
  }
  return best;
}

}  // namespace revaz::sdk
