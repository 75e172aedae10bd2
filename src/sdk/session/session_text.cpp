#include "sdk/session/session_text.h"

#include <array>
#include <cstring>
#include <string_view>

#include "platform/utf8.h"

namespace revaz::sdk {

namespace {

// Bytes 0x80 to 0x9F of windows-1252 as browsers decode them: the five unassigned bytes map to
// the C1 controls of the same value rather than to a replacement character.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

void decode_windows1252(std::span<const uint8_t> bytes, std::string& out) {
  for (const uint8_t b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b < 0xA0) {
      platform::append_utf8(out, kWindows1252High[b - 0x80]);
    } else {
      platform::append_utf8(out, b);
    }
  }
}

std::string decode_session_text(std::span<const uint8_t> bytes) {
  const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes.data()) : bytes.size();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), n);
  if (platform::is_valid_utf8(text)) return std::string(text);
  // One bad sequence anywhere makes the whole text windows-1252: a mixed reading would guess.
  std::string out;
  out.reserve(n);
  decode_windows1252(bytes.first(n), out);
  return out;
}

}  // namespace revaz::sdk
