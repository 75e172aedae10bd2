// The scalar grammars of session-info values: integers, 32-bit floats, booleans and nulls, as
// they read from a YAML scalar's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace revaz::sdk {

enum class ScalarRead : uint8_t { Ok, Invalid, OutOfRange };

// Spaces, tabs, CR and LF removed from both ends; numbers and booleans are read after this.
std::string_view trim_yaml_blanks(std::string_view text);

// Integers: an optional sign, then decimal digits without a leading zero (a lone 0 is fine),
// or 0x/0X hex, 0o/0O octal, 0b/0B binary digits; one "_" may stand between two digits. The
// text is trimmed of blanks first. A minus sign on an unsigned type is OutOfRange.
ScalarRead parse_yaml_int(std::string_view text, int32_t& out);
ScalarRead parse_yaml_int(std::string_view text, int64_t& out);
ScalarRead parse_yaml_int(std::string_view text, uint32_t& out);
// True when the trimmed text follows the integer grammar, whatever its value.
bool is_yaml_integer(std::string_view text);

// Floats: .inf, +.inf, -.inf, .nan, +.nan, -.nan in any letter case, or a decimal number taken
// to the nearest float; a finite number beyond the float range is OutOfRange.
ScalarRead parse_yaml_float(std::string_view text, float& out);
// True when the trimmed text follows the float grammar, whatever its value.
bool is_yaml_float(std::string_view text);

// true/yes/on/y and false/no/off/n in any letter case, after trimming blanks.
std::optional<bool> parse_yaml_bool(std::string_view text);

// The texts of a plain null: empty, "~", or "null" in any letter case.
bool is_yaml_null_text(std::string_view text);

}  // namespace revaz::sdk
