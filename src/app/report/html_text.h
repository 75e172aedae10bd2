// Text pieces of the HTML report: escaping of the texts that come from the file, lap times, and
// numbers with a fixed count of decimals (point as decimal mark, correctly rounded from the
// float's exact value with ties to even, a negative zero keeping its sign).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace revaz::app {

// Safe in element content and attribute values: C0 and C1 controls (tabs and line feeds too) are
// dropped; " & ' < > become entities. Bytes that are not UTF-8 are read as U+FFFD.
std::string escape_html(std::string_view text);

// "m:ss.mmm", milliseconds rounded half away from zero and minutes not limited to two digits;
// "—" for an absent, zero, negative or non-finite time.
std::string format_lap_time(std::optional<float> seconds);

// Appenders used while the page is written into one string.
void append_fixed(std::string& out, double value, int decimals);          // {:.N}
void append_signed_fixed(std::string& out, double value, int decimals);   // {:+.N}
void append_signed_int(std::string& out, int64_t value);                  // {:+}

}  // namespace revaz::app
