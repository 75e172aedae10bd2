/*
 * Decodes the session text by cutting it at the first zero byte and scanning its lines for an
 * Encoding: value. It then either checks the bytes as UTF-8 and keeps them unchanged, or converts
 * them from Windows-1252.
 */
#include "recording/ibt/ibt_session_text.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/utf8.h"
#include "recording/ibt/ibt_format.h"
#include "sdk/session/session_text.h"

namespace revaz::recording {

namespace {

// Vertical tab is deliberately absent: it is not whitespace for this rule.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

// The value of the first line that starts (after blanks) with "Encoding:", if any.
std::optional<std::string_view> encoding_value(std::string_view text) {
  constexpr std::string_view kKey = "Encoding:";
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && is_ascii_space(line.front())) line.remove_prefix(1);
    // Only leading blanks are skipped before the key; a line "  Encoding: UTF-8 \r" yields "UTF-8"
    // because trim also removes the trailing carriage return.
    if (line.substr(0, kKey.size()) == kKey) return trim(line.substr(kKey.size()));
  }
  return std::nullopt;
}

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), value) != names.end();
}

}  // namespace

RecordResult<std::string> decode_ibt_session_text(std::span<const uint8_t> bytes) {
  const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  // With no zero byte, find returns end and the whole span is kept.
  bytes = bytes.first(static_cast<size_t>(zero - bytes.begin()));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  const auto encoding = encoding_value(text);
  // Names are compared exactly after trimming, so "utf8" matches neither list and fails as
  // unsupported.
  if (encoding && is_one_of(*encoding, {"UTF8", "UTF-8", "UTF_8", "utf-8"})) {
    if (!platform::is_valid_utf8(text)) return platform::unexpected(ibt_format_error("invalid UTF-8 session info"));
    return std::string(text);
  }
  // A text with no Encoding: line also falls through to Windows-1252.
  if (encoding && !is_one_of(*encoding, {"CP1252", "ISO-8859-1", "ISO_8859_1", "Windows-1252"})) {
    return platform::unexpected(ibt_format_error("unsupported session-info encoding"));
  }
  std::string decoded;
  decoded.reserve(bytes.size());
  sdk::decode_windows1252(bytes, decoded);
  return decoded;
}

}  // namespace revaz::recording
