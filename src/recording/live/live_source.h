// LiveSource: the simulator's live telemetry as a stream of events. Each call polls the shared
// memory on the caller's thread until it has something to hand out: a layout when the variable
// layout changes, the session-info text when it is rewritten, the newest consistent sample
// thinned to the chosen rate, and a disconnection when the simulator stops publishing. It
// connects by itself (retrying every second) and reconnects after more than 5 s without a
// data-valid signal, which also recovers from a simulator that restarted.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/shared_memory.h"
#include "recording/stream_event.h"
#include "sdk/shared_memory_client.h"

namespace revaz::recording {

// Set to true by another thread (the Ctrl+C handler) to end the stream; never cleared.
using StopFlag = std::shared_ptr<std::atomic<bool>>;

// What the source asks of the system: the shared memory, a monotonic clock and a blocking sleep.
// Tests give scripted ones, so the retry, wait and silence rules run without real waits.
struct LiveSystem {
  platform::SharedMemoryOs* memory = nullptr;
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::nanoseconds)> sleep;

  // The operating system's shared memory (prefix from REVAZ_SHM_PREFIX), steady clock and sleep.
  static LiveSystem real();
};

class LiveSource {
 public:
  static constexpr std::chrono::seconds kRetryInterval{1};
  static constexpr std::chrono::milliseconds kDataWait{200};
  static constexpr std::chrono::seconds kSilenceLimit{5};

  // A source sampling at `rate` per second: 0 is taken as 1, above 60 as 60. Connects on the
  // first call of next_event.
  static LiveSource make(uint32_t rate);
  static LiveSource make(uint32_t rate, LiveSystem system);

  // Attaches the stop flag, replacing one attached before.
  LiveSource with_stop_flag(StopFlag flag) &&;

  // The next event; an Sdk error when a shared-memory operation fails (events queued before it
  // stay queued, and the next call carries on); nothing only once the stop flag is set and every
  // queued event has been handed out. Blocks until one of these is available.
  NextEvent next_event();

  uint32_t rate() const { return rate_; }

  LiveSource(LiveSource&&) noexcept = default;
  LiveSource& operator=(LiveSource&&) noexcept = default;

 private:
  // The header values whose change means a new layout.
  using LayoutIdentity = std::array<int32_t, 4>;  // numVars, varHeaderOffset, bufLen, tickRate

  LiveSource(uint32_t rate, LiveSystem system);

  // One pass over the shared memory; queues what it finds. An error leaves the source as it was
  // at the failure.
  RecordResult<void> poll();
  RecordResult<void> on_signal();
  RecordResult<void> on_timeout();
  // Queues Disconnected and forgets what a reconnection must send again, once per disconnection.
  void note_disconnected();
  // True when the sample of tick t is kept at the chosen rate.
  bool keep_tick(int32_t tick) const;
  void queue(StreamEvent event);

  LiveSystem system_;
  std::optional<sdk::SharedMemoryClient> connection_;
  std::vector<uint8_t> sample_;  // reused for every copy of the newest sample
  // Events found and not yet handed out: pending_[pending_head_..]. Refilled only once empty, so
  // its storage is reused from pass to pass.
  std::vector<StreamEvent> pending_;
  size_t pending_head_ = 0;
  std::optional<uint32_t> last_session_update_;
  std::optional<int32_t> last_tick_;
  std::chrono::steady_clock::time_point last_data_;
  StopFlag stop_;
  std::optional<LayoutIdentity> layout_identity_;
  uint32_t rate_ = 1;
  bool connected_ = false;
};

}  // namespace revaz::recording
