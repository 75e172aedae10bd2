/*
 * Encodes and decodes the Session record payload: a 4-byte little-endian update counter, then the
 * raw session-info bytes filling the rest, with no length field of its own.
 */
#include "recording/tlrc/tlrc_session_record.h"

#include <cstring>

#include "platform/utf8.h"
#include "platform/little_endian.h"

namespace revaz::recording {

void encode_session_record(uint32_t update, std::string_view text, std::vector<uint8_t>& out) {
  out.resize(4 + text.size());
  platform::store_le<uint32_t>(out.data(), update);
  // Skipped for empty text, whose data pointer may be null, so memcpy never receives one.
  if (!text.empty()) std::memcpy(out.data() + 4, text.data(), text.size());
}

RecordResult<SessionRecord> parse_session_record(std::span<const uint8_t> payload) {
  if (payload.size() < 4) return platform::unexpected(RecordError::invalid_format(kTlrcFormat, "short session record"));
  // The text is every byte after the counter. A payload of exactly 4 bytes gives an empty text,
  // which passes the UTF-8 check.
  const std::string_view text(reinterpret_cast<const char*>(payload.data()) + 4, payload.size() - 4);
  if (!platform::is_valid_utf8(text)) {
    return platform::unexpected(RecordError::invalid_format(kTlrcFormat, "session info is not UTF-8"));
  }
  return SessionRecord{platform::load_le<uint32_t>(payload.data()), std::string(text)};
}

}  // namespace revaz::recording
