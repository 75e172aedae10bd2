// Session-info bytes to text: up to the first zero byte, strict UTF-8 when valid, otherwise the
// whole text through the WHATWG windows-1252 table. Never fails; the result is valid UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace revaz::sdk {

std::string decode_session_text(std::span<const uint8_t> bytes);
// Appends the windows-1252 reading of every byte to out.
void decode_windows1252(std::span<const uint8_t> bytes, std::string& out);

}  // namespace revaz::sdk
