/*
 * Turns a parse or read failure into text. quote_for_message shortens scalars shown inside
 * messages. YamlError::render appends the 1-based line and column of the stored byte offset and a
 * quoted excerpt around it. Both cut only at UTF-8 character boundaries.
 */
#include "sdk/session/yaml_error.h"

#include <algorithm>

#include "platform/debug_text.h"

namespace revaz::sdk {

namespace {

constexpr size_t kExcerptRadius = 64;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

struct Place {
  size_t line = 1;
  size_t column = 1;
};

// Counts lines and characters the way the YAML reader does: CR LF, CR, LF, U+0085, U+2028 and
// U+2029 each end a line.
Place place_of(std::string_view text, size_t offset) {
  Place place;
  size_t i = 0;
  while (i < offset) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Columns count characters: a lead byte and up to three following continuation bytes advance
    // one column, and CR LF counts as a single line break.
    size_t width = 1;
    bool line_break = false;
    if (b == '\r') {
      line_break = true;
      if (i + 1 < text.size() && text[i + 1] == '\n') width = 2;
    } else if (b == '\n') {
      line_break = true;
    } else if (b >= 0x80) {
      while (i + width < text.size() && width < 4 && is_continuation(text[i + width])) ++width;
      const std::string_view ch = text.substr(i, width);
      line_break = ch == "\xC2\x85" || ch == "\xE2\x80\xA8" || ch == "\xE2\x80\xA9";
    }
    i += width;
    if (line_break) {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
  return place;
}

}  // namespace

std::string quote_for_message(std::string_view text) {
  constexpr size_t kShownBytes = 64;
  if (text.size() <= kShownBytes) return platform::debug_quote(text);
  // Backs the cut off continuation bytes so no UTF-8 sequence is split. With a three-byte
  // character at bytes 63 to 65, text[64] is a continuation, so the cut moves to 63 and the shown
  // prefix ends before that character.
  size_t cut = kShownBytes;
  while (cut > 0 && is_continuation(text[cut])) --cut;
  return platform::debug_quote(text.substr(0, cut)) + "...";
}

std::string YamlError::render(std::string_view text) const {
  // Without an offset, only the message is returned.
  if (!byte_offset) return message;
  const size_t offset = std::min(*byte_offset, text.size());
  const Place place = place_of(text, offset);
  size_t begin = offset > kExcerptRadius ? offset - kExcerptRadius : 0;
  size_t end = std::min(text.size(), offset + kExcerptRadius);
  while (begin < offset && is_continuation(text[begin])) ++begin;
  while (end > offset && end < text.size() && is_continuation(text[end])) --end;
  std::string out = message;
  out += " at line ";
  out += std::to_string(place.line);
  out += " column ";
  out += std::to_string(place.column);
  out += ", near ";
  out += platform::debug_quote(text.substr(begin, end - begin));
  return out;
}

}  // namespace revaz::sdk
