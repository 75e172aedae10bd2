// The layout, session text and samples of a disk telemetry fixture, cut out of the file with the
// header decoders alone, for tests that need real telemetry as a stream of events; and the
// events the file reader itself gives for a fixture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/byte_block.h"
#include "recording/stream_event.h"
#include "sdk/layout.h"

namespace revaz::test {

struct IbtFixture {
  sdk::SharedLayout layout;
  uint32_t session_update = 0;
  std::string session_text;
  std::vector<recording::ByteBlock> samples;
  std::vector<uint32_t> ticks;  // SessionTick of each sample

  // Layout, session info, then every sample (or the first `limit`).
  std::vector<recording::StreamEvent> events(size_t limit = SIZE_MAX) const;

  // A smaller stream of the same data: only the named channels (packed in that order), the text
  // cut after its first `text_lines` lines, the first `samples` samples.
  IbtFixture subset(const std::vector<std::string>& channels, size_t text_lines, size_t samples) const;
};

// Loads a fixture of tests/data; throws when it does not decode.
IbtFixture load_ibt_fixture(const std::string& name);

// Every event of a fixture of tests/data, in the order the file reader gives them. A file the
// reader fails on is a test failure; the events before the failure are kept.
std::vector<recording::StreamEvent> ibt_events(const std::string& name);

}  // namespace revaz::test
