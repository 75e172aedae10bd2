/*
 * Parses session-info limit texts by hand with fixed grammars, returning none for anything outside
 * them.
 */
#include "sim/iracing/session_limits.h"

#include <cmath>

#include "sdk/session/decimal_float.h"
#include "sdk/session/white_space.h"

namespace revaz::sim {

std::optional<int32_t> parse_session_laps(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // An empty text or a lone sign fails here.
  if (i == text.size()) return std::nullopt;
  // Accumulated as a negative number, so INT32_MIN fits.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 - (c - '0');
    // Checking after each digit keeps value far from int64 limits before the next multiplication.
    if (value < INT32_MIN) return std::nullopt;
  }
  if (!negative) {
    value = -value;
    // Example: "2147483648" reaches -2147483648 and then fails here, while "-2147483648" is
    // returned as INT32_MIN.
    if (value > INT32_MAX) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<double> parse_session_time_limit(std::string_view text) {
  size_t pos = 0;
  const std::string_view token = sdk::next_token(text, pos);
  if (token.empty()) return std::nullopt;
  const std::optional<double> value = sdk::parse_decimal_double(token);
  // "1800.0000 sec" gives 1800.0; zero, negatives and infinities give none.
  if (!value || !std::isfinite(*value) || !(*value > 0.0)) return std::nullopt;
  return value;
}

}  // namespace revaz::sim
