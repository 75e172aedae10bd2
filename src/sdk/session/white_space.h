// Unicode White_Space handling for session-info values. The simulator pads some values with
// no-break or ideographic spaces, so ASCII isspace is not enough to trim or split them.
#pragma once

#include <cstddef>
#include <string_view>

namespace revaz::sdk {

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without White_Space characters at either end. Bytes that are not UTF-8 count as
// ordinary characters.
std::string_view trim_white_space(std::string_view text);

// The text without White_Space characters at its start.
std::string_view trim_white_space_start(std::string_view text);

// The next maximal run of non-White_Space characters at or after pos, moving pos past it; an
// empty view when none is left.
std::string_view next_token(std::string_view text, size_t& pos);

}  // namespace revaz::sdk
