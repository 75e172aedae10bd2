// SyntheticTelemetry: a small layout and its samples built from a list of channels (name, type,
// element count, values), for tests of everything that reads channels by name. Channels are laid
// out one after another in list order, with an odd start so reads are never aligned by luck.
//
//   SyntheticTelemetry t({{"SessionTime", VarType::Double, 1, {12.5}},
//                         {"CarIdxLapDistPct", VarType::Float, 4, {0.1, 0.2, -1, 0.4}}});
//   t.set("Speed", {31.0});                  // change the values later samples hold
//   auto events = t.events(session_text, 3);  // layout, session info, three frames
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "recording/byte_block.h"
#include "recording/stream_event.h"
#include "sdk/layout.h"
#include "sdk/var_type.h"

namespace revaz::test {

struct SyntheticChannel {
  std::string name;
  sdk::VarType type = sdk::VarType::Float;
  uint64_t count = 1;
  // Element i holds values[i] converted to the channel's type (missing elements hold 0): floats
  // as the nearest float, integers and bit sets through int64 (so 0x80000000 is bit 31), bools as
  // value != 0.
  std::vector<double> values = {};
  std::string unit = {};
};

// The channels without those named.
std::vector<SyntheticChannel> without(std::vector<SyntheticChannel> channels, const std::vector<std::string>& names);
// Each of `changes` replaces the channel of its name, or is added when there is none.
std::vector<SyntheticChannel> with(std::vector<SyntheticChannel> channels,
                                   const std::vector<SyntheticChannel>& changes);

class SyntheticTelemetry {
 public:
  explicit SyntheticTelemetry(std::vector<SyntheticChannel> channels, int32_t tick_rate = 60);

  const sdk::SharedLayout& layout() const { return layout_; }

  // Replaces a channel's values for the samples built from now on. Throws for an unknown name.
  SyntheticTelemetry& set(const std::string& name, std::vector<double> values);
  // Sets one element, keeping the others.
  SyntheticTelemetry& set_element(const std::string& name, uint64_t index, double value);

  // A sample holding the current values.
  recording::ByteBlock sample() const;
  std::vector<uint8_t> sample_bytes() const;

  // Layout event, session-info event, then `frames` frame events of the current sample with ticks
  // first_tick, first_tick + 1, ...
  std::vector<recording::StreamEvent> events(const std::string& session_text, size_t frames = 1,
                                             uint32_t first_tick = 1) const;
  recording::StreamEvent layout_event() const;
  recording::StreamEvent frame_event(uint32_t tick = 1) const;

 private:
  std::vector<SyntheticChannel> channels_;
  std::vector<uint64_t> offsets_;
  sdk::SharedLayout layout_;
};

recording::StreamEvent session_event(const std::string& text, uint32_t update = 1);

}  // namespace revaz::test
