#include "recording/live/live_source.h"

#include <thread>
#include <utility>

namespace revaz::recording {

LiveSystem LiveSystem::real() {
  LiveSystem system;
  system.memory = &platform::system_shared_memory();
  system.now = [] { return std::chrono::steady_clock::now(); };
  system.sleep = [](std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); };
  return system;
}

LiveSource LiveSource::make(uint32_t rate) { return make(rate, LiveSystem::real()); }

LiveSource LiveSource::make(uint32_t rate, LiveSystem system) { return LiveSource(rate, std::move(system)); }

LiveSource::LiveSource(uint32_t rate, LiveSystem system)
    : system_(std::move(system)), rate_(rate == 0 ? 1 : rate > 60 ? 60 : rate) {
  last_data_ = system_.now();
  pending_.reserve(3);  // the most one pass queues: a layout, a session text and a frame
}

LiveSource LiveSource::with_stop_flag(StopFlag flag) && {
  stop_ = std::move(flag);
  return std::move(*this);
}

NextEvent LiveSource::next_event() {
  for (;;) {
    if (pending_head_ < pending_.size()) {
      StreamEvent event = std::move(pending_[pending_head_++]);
      return std::optional<StreamEvent>(std::move(event));
    }
    if (stop_ && stop_->load()) return std::optional<StreamEvent>();
    if (auto polled = poll(); !polled) return platform::unexpected(std::move(polled).error());
  }
}

void LiveSource::queue(StreamEvent event) {
  if (pending_head_ == pending_.size()) {
    pending_.clear();
    pending_head_ = 0;
  }
  pending_.push_back(std::move(event));
}

RecordResult<void> LiveSource::poll() {
  if (!connection_) {
    auto opened = sdk::SharedMemoryClient::open(*system_.memory);
    if (!opened) return platform::unexpected(RecordError(std::move(opened).error()));
    if (!opened->has_value()) {
      // The simulator is not running: no error, ask again in a second.
      system_.sleep(kRetryInterval);
      return {};
    }
    connection_ = std::move(**opened);
    last_data_ = system_.now();
  }
  if (connection_->wait_data_valid(kDataWait)) return on_signal();
  return on_timeout();
}

void LiveSource::note_disconnected() {
  if (!connected_) return;
  connected_ = false;
  layout_identity_.reset();
  last_session_update_.reset();
  last_tick_.reset();
  queue(StreamEvent::disconnected());
}

RecordResult<void> LiveSource::on_signal() {
  last_data_ = system_.now();
  auto header = connection_->read_header();
  if (!header) return platform::unexpected(RecordError(std::move(header).error()));
  if ((header->status & 1) == 0) {
    note_disconnected();
    return {};
  }
  connected_ = true;

  const LayoutIdentity identity{header->numVars, header->varHeaderOffset, header->bufLen, header->tickRate};
  if (layout_identity_ != identity) {
    auto vars = connection_->read_var_headers(*header);
    if (!vars) return platform::unexpected(RecordError(std::move(vars).error()));
    queue(StreamEvent::layout(
        sdk::Layout::make(std::move(*vars), header->tickRate, static_cast<uint64_t>(header->bufLen))));
    layout_identity_ = identity;
    last_session_update_.reset();
    last_tick_.reset();
  }

  const auto update = static_cast<uint32_t>(header->sessionInfoUpdate);
  if (last_session_update_ != update) {
    auto text = connection_->read_session_text(*header);
    if (!text) return platform::unexpected(RecordError(std::move(text).error()));
    queue(StreamEvent::session_info(update, std::make_shared<const std::string>(std::move(*text))));
    last_session_update_ = update;
  }

  auto tick = connection_->read_latest(sample_);
  if (!tick) return platform::unexpected(RecordError(std::move(tick).error()));
  if (!tick->has_value()) return {};
  // The simulator may have published another layout between the header read above and the
  // copy: a sample of another length does not belong to the layout handed out. Drop it; the
  // next pass sees the new layout first.
  if (sample_.size() != static_cast<uint64_t>((*layout_identity_)[2])) return {};
  if (!keep_tick(**tick)) return {};
  last_tick_ = **tick;
  queue(StreamEvent::frame(ByteBlock::copy_of(sample_), static_cast<uint32_t>(**tick)));
  return {};
}

bool LiveSource::keep_tick(int32_t tick) const {
  if (!last_tick_) return true;
  const int32_t tick_rate = (*layout_identity_)[3];
  int64_t step = (tick_rate < 2 ? 1 : tick_rate) / static_cast<int64_t>(rate_);
  if (step < 2) step = 1;
  // In 64 bits: ticks far apart (or a wrapped counter) must not overflow the difference.
  const int64_t difference = static_cast<int64_t>(tick) - *last_tick_;
  return difference < 0 || difference >= step;
}

RecordResult<void> LiveSource::on_timeout() {
  auto header = connection_->read_header();
  if (!header) return platform::unexpected(RecordError(std::move(header).error()));
  if ((header->status & 1) == 0) note_disconnected();
  if (system_.now() - last_data_ > kSilenceLimit) {
    // Reopen on the next pass; what was sent survives, so a simulator that comes back with the
    // same layout and session text sends neither again.
    connection_.reset();
  }
  return {};
}

}  // namespace revaz::recording
