/*
 * Builds channel-less layout events and frame events whose bytes change with each tick, for tests
 * that only move samples around.
 */
#include "support/stream_events.h"

#include <utility>

#include "recording/byte_block.h"
#include "sdk/layout.h"

namespace revaz::test {

recording::StreamEvent empty_layout_event(uint64_t sample_len) {
  return recording::StreamEvent::layout(sdk::Layout::make({}, 60, sample_len));
}

std::vector<uint8_t> patterned_sample(uint32_t tick, size_t sample_len) {
  std::vector<uint8_t> bytes(sample_len);
  // The value wraps modulo 256. For example, tick 40 and byte 3 give 283, which is stored as 27.
  for (size_t i = 0; i < sample_len; ++i) bytes[i] = static_cast<uint8_t>(tick * 7 + i);
  return bytes;
}

recording::StreamEvent patterned_frame_event(uint32_t tick, size_t sample_len) {
  return recording::StreamEvent::frame(recording::ByteBlock::adopt(patterned_sample(tick, sample_len)), tick);
}

}  // namespace revaz::test
