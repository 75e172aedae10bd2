// SharedMemoryClient: the read-only connection to the simulator's live telemetry, its named
// shared memory and its data-valid event. Every read is bounded by the mapped size and copies
// out of the live memory; samples are re-checked against their slot's tick so that a copy the
// simulator overwrote meanwhile is never returned. The client never writes the memory and never
// signals the event.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/shared_memory.h"
#include "sdk/sdk_error.h"
#include "sdk/sdk_header.h"
#include "sdk/var_header.h"

namespace revaz::sdk {

class SharedMemoryClient {
 public:
  static constexpr const char* kMappingName = "Local\\IRSDKMemMapFileName";
  static constexpr const char* kEventName = "Local\\IRSDKDataValidEvent";

  // A connected client; no client (and no error) when the simulator is not running, that is
  // when the mapping does not exist; or an error (Windows, or TooShort for a view below 112
  // bytes). Nothing is left open on any failure.
  static SdkResult<std::optional<SharedMemoryClient>> open();
  // The same over given operating-system calls (tests script them).
  static SdkResult<std::optional<SharedMemoryClient>> open(platform::SharedMemoryOs& os);

  SharedMemoryClient(SharedMemoryClient&& other) noexcept;
  SharedMemoryClient& operator=(SharedMemoryClient&& other) noexcept;
  SharedMemoryClient(const SharedMemoryClient&) = delete;
  SharedMemoryClient& operator=(const SharedMemoryClient&) = delete;
  // Unmaps the view, closes the event, closes the mapping; failures are ignored.
  ~SharedMemoryClient();

  // True when the data-valid event was signalled within the timeout. Sub-millisecond parts are
  // dropped; 4294967295 ms or more waits without limit; zero only looks. Never fails: a failed
  // wait reads as a timeout.
  bool wait_data_valid(std::chrono::nanoseconds timeout) const;

  // The current header, decoded from a private copy of the first 112 bytes.
  SdkResult<SdkHeader> read_header() const;
  // The descriptors of a header read before, in table order.
  SdkResult<std::vector<VarHeader>> read_var_headers(const SdkHeader& header) const;
  // The session-info text of a header read before, decoded; copied without a consistency check
  // (the caller notices a rewrite through sessionInfoUpdate later).
  SdkResult<std::string> read_session_text(const SdkHeader& header) const;
  // Copies the newest consistent sample into `sample` (resized to bufLen, its capacity reused)
  // and returns its tick. No tick when the simulator is not connected, publishes no buffers, or
  // three copies in a row were torn; `sample` then must not be used.
  SdkResult<std::optional<int32_t>> read_latest(std::vector<uint8_t>& sample) const;

  // The mapped size in bytes, as the operating system reports it.
  uint64_t size() const { return size_; }

 private:
  SharedMemoryClient(platform::SharedMemoryOs& os, platform::OsHandle mapping, platform::OsHandle event,
                     platform::SharedView view, uint64_t size)
      : os_(&os), mapping_(mapping), event_(event), view_(view), size_(size) {}
  void close();
  // Checks [start, start + len) against the mapped size (TooShort with the end, or with the
  // largest 64-bit value when the end overflows) and gives the start.
  SdkResult<uint64_t> checked_range(int32_t start, uint64_t len) const;

  platform::SharedMemoryOs* os_ = nullptr;  // null once moved from
  platform::OsHandle mapping_ = -1;
  platform::OsHandle event_ = -1;
  platform::SharedView view_;
  uint64_t size_ = 0;
};

// The slot with the greatest tickCount among the first `count` slots (at least one is looked
// at), by signed comparison; among equal greatest counts, the later slot.
size_t newest_buffer_index(const std::array<VarBuf, 4>& slots, size_t count);

}  // namespace revaz::sdk
