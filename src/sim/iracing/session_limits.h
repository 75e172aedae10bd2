// The limits of a session as the session info writes them: "SessionLaps" ("20", "unlimited") and
// "SessionTime" ("1800.0000 sec", "unlimited"). Read with fixed grammars, never with the C
// library's locale-dependent number parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace revaz::sim {

// The whole text as a signed decimal 32-bit integer: one optional sign, then ASCII digits and
// nothing else (no blanks). Out of range gives none.
std::optional<int32_t> parse_session_laps(std::string_view text);

// The first white-space-separated token as a decimal number (optional sign, digits with an
// optional point, optional exponent) when it is finite and > 0.
std::optional<double> parse_session_time_limit(std::string_view text);

}  // namespace revaz::sim
