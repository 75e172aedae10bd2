// UTF-8 helpers shared by every subsystem.
#pragma once

#include <string>
#include <string_view>

namespace revaz::platform {

// True when the bytes are UTF-8 in the strict sense (no overlong forms, no surrogates, nothing
// above U+10FFFF, no sequence cut short).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 with one U+FFFD per maximal ill-formed subpart (so F0 80 80 gives three).
std::string utf8_lossy(std::string_view bytes);

// UTF-16 code units as UTF-8, each unpaired surrogate becoming U+FFFD.
std::string utf16_lossy(std::u16string_view units);

// Appends one code point (below U+110000) in UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace revaz::platform
