/*
 * Builds the quoted developer view of a text. It decodes one UTF-8 code point at a time, escapes
 * quotes, backslashes and control characters, copies printable code points unchanged, and shows
 * each byte that does not decode as \xNN.
 */
#include "platform/debug_text.h"

#include <cstdio>

namespace revaz::platform {

namespace {

// Decodes one UTF-8 code point at text[i]; returns its length, or 0 for an ill-formed byte.
size_t utf8_code_point(std::string_view text, size_t i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) { cp = b; return 1; }
  // Lead bytes 0x80 to 0xC1 (continuation bytes and the two overlong starters) give length 0. A
  // sequence cut off by the end of the text also gives 0.
  size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  if (len == 0 || b > 0xF4 || i + len > text.size()) return 0;
  // The mask keeps the lead byte's payload: for "é" (C3 A9), 0xC3 & 0x1F = 3, then (3 << 6) | 0x29
  // = 0xE9.
  cp = b & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  return len;
}

}  // namespace

std::string debug_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t len = utf8_code_point(text, i, cp);
    if (len == 0) {  // not UTF-8: show the raw byte
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[i]));
      out += buf;
      // Only the one bad byte is skipped, so a valid character right after it still decodes.
      ++i;
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
          out += buf;
        } else {
          out.append(text.substr(i, len));
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace revaz::platform
