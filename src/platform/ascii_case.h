// ASCII-only case folding for the simulator's words and for file extensions: A to Z become a to
// z, every other byte (non-ASCII ones included) stays as it is, so UTF-8 texts fold safely byte
// by byte and no locale is ever consulted.
#pragma once

#include <string_view>

namespace revaz::platform {

constexpr char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Same length and equal bytes once both are folded.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view other);

// `word` occurs as a run of bytes anywhere in the folded text; `word` is given in lower case.
bool contains_lower_word(std::string_view text, std::string_view lower_word);

}  // namespace revaz::platform
