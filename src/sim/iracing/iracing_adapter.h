// IracingAdapter: turns the stream events of any telemetry source (live memory, a .tlrc replay, an
// .ibt file) into simulator-neutral frames. Layout events bind the channels by name, session-info
// events replace the parsed session info, and every frame event whose sample can be interpreted
// gives a SimFrame.
//
// The frame is lent: the pointer on_event returns stays valid until the next event. It is built
// in place in storage that lives as long as the adapter, so steady-state frames allocate nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "recording/stream_event.h"
#include "sdk/session/session_info.h"
#include "sim/iracing/channel_bindings.h"
#include "sim/iracing/pit_tracker.h"
#include "sim/iracing/session_values.h"
#include "sim/sim_frame.h"

namespace revaz::sim {

class IracingAdapter {
 public:
  // Only a frame event can give a frame; nullptr for every other event and for samples that
  // cannot be interpreted (no layout with SessionTime and SessionNum yet, no session info that
  // parsed, an unreadable SessionNum).
  const SimFrame* on_event(const recording::StreamEvent& event);

  // Session-info texts that did not parse. Such a text is set aside and the previous session
  // info stays in use, but a caller can tell a file whose texts were all unreadable from one
  // that simply holds no laps.
  uint64_t rejected_session_infos() const { return rejected_session_infos_; }

  // The last frame built, until a disconnection; the same frame on_event returned.
  const SimFrame* frame() const { return has_frame_ ? &frame_ : nullptr; }

 private:
  // One sample of the current layout; nullptr leaves the stored frame, the pit tracker and the
  // last session number as they were.
  const SimFrame* build_frame(uint32_t tick, std::span<const uint8_t> sample);

  void bind(const sdk::Layout& layout);
  void on_session_text(const std::string& text);
  void on_disconnected();
  void refresh_session_values();
  void fill_cars(std::span<const uint8_t> sample, std::optional<size_t> session);
  // The focus car by rules (a) to (d); `player_focus` is set when rule (a) chose it.
  std::optional<uint32_t> choose_focus(std::span<const uint8_t> sample, bool& player_focus) const;
  void fill_player(std::span<const uint8_t> sample);

  ChannelBindings bindings_;
  std::optional<sdk::SessionInfo> session_info_;
  std::optional<int32_t> last_session_num_;
  PitTracker pit_tracker_;
  uint64_t rejected_session_infos_ = 0;

  // Worked out again, and copied into frame_, on the first frame after a layout or session-info
  // event.
  SessionValues values_;
  bool values_stale_ = true;

  SimFrame frame_;
  bool has_frame_ = false;
};

}  // namespace revaz::sim
