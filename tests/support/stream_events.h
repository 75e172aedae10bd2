// Stream events for tests of what carries samples along without reading their channels (the
// recorder, the recording files and the commands that copy them), where only lengths, ticks and
// bytes matter. Session-info events come from session_event in synthetic_telemetry.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recording/stream_event.h"

namespace revaz::test {

// A layout without channels, at 60 ticks a second, whose samples are sample_len bytes long.
recording::StreamEvent empty_layout_event(uint64_t sample_len);

// sample_len bytes that differ from tick to tick: byte i holds tick * 7 + i (modulo 256).
std::vector<uint8_t> patterned_sample(uint32_t tick, size_t sample_len);
// A frame of that sample at that tick.
recording::StreamEvent patterned_frame_event(uint32_t tick, size_t sample_len);

}  // namespace revaz::test
