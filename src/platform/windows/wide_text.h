// Conversions between UTF-8, the program's own text encoding, and the UTF-16 ("wide") text of
// the Windows API. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace revaz::platform {

// UTF-8 to UTF-16; each ill-formed byte sequence becomes U+FFFD.
std::wstring utf8_to_wide(std::string_view text);

// UTF-16 to UTF-8; each unpaired surrogate becomes U+FFFD.
std::string wide_to_utf8(std::wstring_view text);

}  // namespace revaz::platform
