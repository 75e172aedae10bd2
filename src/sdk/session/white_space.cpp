/*
 * Trims and splits UTF-8 text on Unicode White_Space without decoding the whole string.
 * white_space_at recognises one space character starting at a byte, and white_space_before looks
 * back from an end position for one. The trim and token functions loop over these two. Invalid or
 * truncated sequences count as ordinary characters.
 */
#include "sdk/session/white_space.h"

namespace revaz::sdk {

namespace {

// Length of the White_Space character that starts at text[i], or 0 when there is none.
size_t white_space_at(std::string_view text, size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) ? 1 : 0;
  if (b0 == 0xC2 && i + 1 < text.size()) {
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;  // U+0085, U+00A0
  }
  // Every White_Space code point above U+00FF lies between U+1680 and U+3000, whose three-byte
  // encodings start with 0xE1 to 0xE3. So only these leads are decoded, and is_white_space settles
  // the rest.
  if ((b0 == 0xE1 || b0 == 0xE2 || b0 == 0xE3) && i + 2 < text.size()) {
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    if ((b2 & 0xC0) != 0x80) return 0;
    const char32_t cp = (char32_t{b0} & 0x0F) << 12 | (char32_t{b1} & 0x3F) << 6 | (b2 & 0x3F);
    if ((b1 & 0xC0) != 0x80) return 0;
    return is_white_space(cp) ? 3 : 0;
  }
  return 0;
}

// Length of the White_Space character that ends just before text[end], or 0.
size_t white_space_before(std::string_view text, size_t end) {
  const auto last = static_cast<unsigned char>(text[end - 1]);
  if (last < 0x80) return white_space_at(text, end - 1);
  // Tries a two-byte, then a three-byte character ending at end. For text ending in the three
  // bytes of U+3000, the last byte is a continuation, the check at end-2 finds no lead and gives
  // 0, and the check at end-3 gives 3.
  if (end >= 2 && white_space_at(text, end - 2) == 2) return 2;
  if (end >= 3 && white_space_at(text, end - 3) == 3) return 3;
  return 0;
}

}  // namespace

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space_start(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t n = white_space_at(text, begin);
    if (n == 0) break;
    begin += n;
  }
  return text.substr(begin);
}

std::string_view trim_white_space(std::string_view text) {
  text = trim_white_space_start(text);
  // white_space_before never reaches before the view, so the end cannot pass its start.
  size_t end = text.size();
  while (end > 0) {
    const size_t n = white_space_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(0, end);
}

std::string_view next_token(std::string_view text, size_t& pos) {
  // Example: for "  ab cd" with pos 0, this gives "ab" and leaves pos at the space; the next call
  // gives "cd", then an empty view with pos at the end.
  while (pos < text.size()) {
    const size_t n = white_space_at(text, pos);
    if (n == 0) break;
    pos += n;
  }
  const size_t begin = pos;
  while (pos < text.size() && white_space_at(text, pos) == 0) ++pos;
  return text.substr(begin, pos - begin);
}

}  // namespace revaz::sdk
