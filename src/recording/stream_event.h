// StreamEvent: the one kind of value every telemetry source yields. Layouts, session texts and
// samples are immutable and shared by reference count, so an event is cheap to copy and stays
// valid after its source is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "recording/byte_block.h"
#include "recording/record_error.h"
#include "sdk/layout.h"

namespace revaz::recording {

using SharedText = std::shared_ptr<const std::string>;

struct StreamEvent {
  enum class Kind : uint8_t { Layout = 0, SessionInfo = 1, Frame = 2, Disconnected = 3 };

  // A new variable layout; comes before the first frame that belongs to it.
  struct Layout {
    sdk::SharedLayout layout;
  };
  // The session-info text and the update counter under which it was read.
  struct SessionInfo {
    uint32_t update = 0;
    SharedText text;
  };
  // One sample of the latest layout (its length is that layout's sample length) and its tick.
  struct Frame {
    ByteBlock sample;
    uint32_t tick = 0;
  };
  // The simulator stopped publishing (live source only).
  struct Disconnected {};

  std::variant<Layout, SessionInfo, Frame, Disconnected> value;

  Kind kind() const { return static_cast<Kind>(value.index()); }
  template <class T>
  const T* get_if() const { return std::get_if<T>(&value); }

  static StreamEvent layout(sdk::SharedLayout layout) { return {Layout{std::move(layout)}}; }
  static StreamEvent session_info(uint32_t update, SharedText text) { return {SessionInfo{update, std::move(text)}}; }
  static StreamEvent frame(ByteBlock sample, uint32_t tick) { return {Frame{std::move(sample), tick}}; }
  static StreamEvent disconnected() { return {Disconnected{}}; }
};

// What next_event gives: an event, nothing (the meaning depends on the source), or an error.
using NextEvent = RecordResult<std::optional<StreamEvent>>;

}  // namespace revaz::recording
