// The Session record: the session-info update counter and the session-info text (UTF-8, no
// terminator).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recording/record_error.h"

namespace revaz::recording {

struct SessionRecord {
  uint32_t update = 0;
  std::string text;
};

// Writes the payload into out (replacing its contents; its storage is reused).
void encode_session_record(uint32_t update, std::string_view text, std::vector<uint8_t>& out);

// "short session record" below 4 bytes; "session info is not UTF-8" for other text.
RecordResult<SessionRecord> parse_session_record(std::span<const uint8_t> payload);

}  // namespace revaz::recording
