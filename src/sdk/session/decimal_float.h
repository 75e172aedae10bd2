// Decimal text to the nearest 32- or 64-bit float, straight from the digits (a float read through
// a double would be rounded twice and come out wrong now and then).
#pragma once

#include <optional>
#include <string_view>

namespace revaz::sdk {

// Reads the whole text when it is an optional "+" or "-", digits with an optional decimal point
// (at least one digit before or after the point), and an optional exponent ("e" or "E", an
// optional sign, at least one digit). The value is the nearest float, ties to even; beyond the
// float range it becomes an infinity of its sign, below the smallest float a zero of its sign.
// Anything else in the text gives no value.
std::optional<float> parse_decimal_float(std::string_view text);
// The same grammar and rules, to the nearest 64-bit float.
std::optional<double> parse_decimal_double(std::string_view text);

}  // namespace revaz::sdk
