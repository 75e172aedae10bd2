/*
 * Builds a layout from a list of channels and turns the channels' current values into sample bytes
 * and stream events. The constructor places the channels one after another from an odd offset,
 * keeps each start in offsets_ (parallel to channels_) and makes the layout once. set and
 * set_element change only the values in channels_, so later samples pick them up while the layout
 * and offsets stay fixed. with and without edit channel lists by name before a SyntheticTelemetry
 * is built from them.
 */
#include "support/synthetic_telemetry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/little_endian.h"
#include "sdk/var_header.h"

namespace revaz::test {

namespace {

// Channels start at an odd offset, like many of the simulator's own.
constexpr uint64_t kFirstOffset = 3;

// Writes one element in little-endian order. Integers and bit sets go through int64 before
// narrowing, so -1 becomes all bits set and 0x80000000 becomes bit 31; Char keeps only the low
// byte.
void store_value(uint8_t* at, sdk::VarType type, double v) {
  using platform::store_le;
  switch (type) {
    case sdk::VarType::Char: *at = static_cast<uint8_t>(static_cast<int64_t>(v)); break;
    case sdk::VarType::Bool: *at = v != 0.0 ? 1 : 0; break;
    case sdk::VarType::Int:
    case sdk::VarType::BitField:
      store_le<uint32_t>(at, static_cast<uint32_t>(static_cast<int64_t>(v)));
      break;
    case sdk::VarType::Float: store_le<float>(at, static_cast<float>(v)); break;
    case sdk::VarType::Double: store_le<double>(at, v); break;
  }
}

}  // namespace

SyntheticTelemetry::SyntheticTelemetry(std::vector<SyntheticChannel> channels, int32_t tick_rate)
    : channels_(std::move(channels)) {
  std::vector<sdk::VarHeader> vars;
  // No padding between channels: a Double then a Float with count 4 take bytes 3..10 and 11..26,
  // leaving at at 27.
  uint64_t at = kFirstOffset;
  for (const SyntheticChannel& c : channels_) {
    sdk::VarHeader v;
    v.type = c.type;
    v.offset = at;
    v.count = c.count;
    v.name = c.name;
    v.unit = c.unit;
    vars.push_back(v);
    offsets_.push_back(at);
    at += sdk::var_type_size(c.type) * c.count;
  }
  // The sample length is one byte past the last channel: 28 in the example above.
  layout_ = sdk::Layout::make(std::move(vars), tick_rate, at + 1);
}

// Only the first channel with that name changes. The number of values is not checked against
// count: extra values are ignored and missing ones read 0.
SyntheticTelemetry& SyntheticTelemetry::set(const std::string& name, std::vector<double> values) {
  for (SyntheticChannel& c : channels_) {
    if (c.name == name) {
      c.values = std::move(values);
      return *this;
    }
  }
  throw std::invalid_argument("no synthetic channel " + name);
}

SyntheticTelemetry& SyntheticTelemetry::set_element(const std::string& name, uint64_t index, double value) {
  for (SyntheticChannel& c : channels_) {
    if (c.name == name) {
      // Grows the values with zeros, so index 3 on empty values gives {0, 0, 0, value}.
      if (c.values.size() <= index) c.values.resize(index + 1, 0.0);
      c.values[index] = value;
      return *this;
    }
  }
  throw std::invalid_argument("no synthetic channel " + name);
}

std::vector<uint8_t> SyntheticTelemetry::sample_bytes() const {
  // Starts zeroed, so bytes 0..2, the spare last byte and elements without a value all read 0.
  std::vector<uint8_t> bytes(layout_->sample_len(), 0);
  for (size_t i = 0; i < channels_.size(); ++i) {
    const SyntheticChannel& c = channels_[i];
    const uint64_t size = sdk::var_type_size(c.type);
    for (uint64_t e = 0; e < c.count && e < c.values.size(); ++e) {
      store_value(bytes.data() + offsets_[i] + e * size, c.type, c.values[e]);
    }
  }
  return bytes;
}

recording::ByteBlock SyntheticTelemetry::sample() const { return recording::ByteBlock::adopt(sample_bytes()); }

recording::StreamEvent SyntheticTelemetry::layout_event() const { return recording::StreamEvent::layout(layout_); }

recording::StreamEvent SyntheticTelemetry::frame_event(uint32_t tick) const {
  return recording::StreamEvent::frame(sample(), tick);
}

std::vector<recording::StreamEvent> SyntheticTelemetry::events(const std::string& session_text, size_t frames,
                                                               uint32_t first_tick) const {
  // Each frame event builds its own sample from the same current values, so all frames hold
  // identical bytes.
  std::vector<recording::StreamEvent> out{layout_event(), session_event(session_text)};
  for (size_t i = 0; i < frames; ++i) out.push_back(frame_event(first_tick + static_cast<uint32_t>(i)));
  return out;
}

recording::StreamEvent session_event(const std::string& text, uint32_t update) {
  return recording::StreamEvent::session_info(update, std::make_shared<const std::string>(text));
}

std::vector<SyntheticChannel> without(std::vector<SyntheticChannel> channels, const std::vector<std::string>& names) {
  // Removes every channel whose name is listed; listed names with no channel are ignored.
  std::erase_if(channels, [&](const SyntheticChannel& c) {
    return std::find(names.begin(), names.end(), c.name) != names.end();
  });
  return channels;
}

std::vector<SyntheticChannel> with(std::vector<SyntheticChannel> channels,
                                   const std::vector<SyntheticChannel>& changes) {
  for (const SyntheticChannel& change : changes) {
    auto it = std::find_if(channels.begin(), channels.end(),
                           [&](const SyntheticChannel& c) { return c.name == change.name; });
    // A replacement keeps the old channel's place in the list, so later channels keep their
    // offsets unless the element size changes; new channels go at the end.
    if (it != channels.end()) {
      *it = change;
    } else {
      channels.push_back(change);
    }
  }
  return channels;
}

}  // namespace revaz::test
