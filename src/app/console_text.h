// Console text shared by the commands: numbers as the console shows them (fixed-point, never in
// exponent form, NaN as "NaN"), elapsed times, and writing to the two standard streams.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace revaz::app {

// The number with `decimals` decimals ("{:.N}").
std::string fixed(double value, int decimals);
// The same, right-aligned in `width` characters ("{:>W.N}").
std::string fixed_right(double value, int width, int decimals);

// Bytes in megabytes of 2^20 bytes.
double megabytes(uint64_t bytes);

// The whole part of a value as an unsigned count (whole seconds of a duration, milliseconds,
// chart ticks): fractions dropped, negative and NaN as 0, beyond the range of the result its
// maximum.
uint64_t whole_count(double value);
// "{}h {:02}m {:02}s": hours unpadded, minutes and seconds in two digits.
std::string hours_minutes_seconds(uint64_t seconds);

// Writes the text as it is (UTF-8) and flushes, so that lines show while a command runs.
void print_out(std::string_view text);
void print_err(std::string_view text);

}  // namespace revaz::app
