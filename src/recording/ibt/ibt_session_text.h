// Session-info text of a finished .ibt file. Unlike the live image, whose text is taken as UTF-8
// when it is valid, the file's text declares its encoding on an "Encoding:" line, and a text
// without one is Windows-1252 even when its bytes would be valid UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "recording/record_error.h"

namespace revaz::recording {

// The bytes up to the first zero byte, decoded as the first "Encoding:" line says: UTF-8
// ("invalid UTF-8 session info" when it is not) or Windows-1252; any other value fails with
// "unsupported session-info encoding".
RecordResult<std::string> decode_ibt_session_text(std::span<const uint8_t> bytes);

}  // namespace revaz::recording
