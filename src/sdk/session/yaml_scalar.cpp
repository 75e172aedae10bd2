/*
 * Reads the text of a YAML scalar as an integer, a 32-bit float, a boolean or a null. The three
 * integer readers share scan_integer, which checks the grammar and builds an unsigned magnitude
 * with a sign and an overflow flag; to_integer then fits that magnitude into the target type.
 * Float reading tries the infinity and not-a-number spellings before the decimal reader. Every
 * reader except the null test trims blanks first.
 */
#include "sdk/session/yaml_scalar.h"

#include <cmath>
#include <limits>

#include "platform/ascii_case.h"
#include "sdk/session/decimal_float.h"

namespace revaz::sdk {

namespace {

using platform::equals_ignoring_ascii_case;

// The grammar-checked integer before it is fitted to a type; magnitude stops growing once
// too_large is set, while the scan goes on checking the remaining characters.
struct IntegerText {
  bool negative = false;
  bool too_large = false;  // beyond 64 bits unsigned
  uint64_t magnitude = 0;
};

// Returns -1 when the character is no hex digit or its value is not below base, so '8' fails in
// octal and 'a' in decimal.
int digit_value(char c, unsigned base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return (v >= 0 && static_cast<unsigned>(v) < base) ? v : -1;
}

// An integer too large for 64 bits still returns, flagged, so is_yaml_integer accepts it and the
// parsers report OutOfRange rather than Invalid.
std::optional<IntegerText> scan_integer(std::string_view text) {
  text = trim_yaml_blanks(text);
  IntegerText result;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) result.negative = text[i++] == '-';
  unsigned base = 10;
  // A prefix needs a character after the 0, so a lone "0" stays decimal; "0x" with nothing after
  // it fails below for having no digits.
  if (i + 1 < text.size() && text[i] == '0') {
    switch (text[i + 1]) {
      case 'x': case 'X': base = 16; break;
      case 'o': case 'O': base = 8; break;
      case 'b': case 'B': base = 2; break;
      default: break;
    }
    if (base != 10) i += 2;
  }
  const size_t digits_begin = i;
  // Catches an empty text, a lone sign and a bare prefix.
  if (i == text.size()) return std::nullopt;
  // Decimal numbers take no leading zero: 07 would be octal to some readers and is no integer here.
  if (base == 10 && text[i] == '0' && i + 1 < text.size()) return std::nullopt;
  bool previous_was_digit = false;
  // "1_000" gives 1000, while "1__0", "_1" and "1_" all fail.
  for (; i < text.size(); ++i) {
    if (text[i] == '_') {
      // One separator, between two digits.
      if (!previous_was_digit || i + 1 == text.size() || digit_value(text[i + 1], base) < 0) return std::nullopt;
      previous_was_digit = false;
      continue;
    }
    const int d = digit_value(text[i], base);
    if (d < 0) return std::nullopt;
    previous_was_digit = true;
    // Tests magnitude * base + d > 2^64-1 without overflowing: in base 10, 1844674407370955161
    // followed by 6 would be 18446744073709551616, and (max - 6) / 10 is 1844674407370955160, so
    // too_large is set.
    if (result.magnitude > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(d)) / base) {
      result.too_large = true;
    } else {
      result.magnitude = result.magnitude * base + static_cast<uint64_t>(d);
    }
  }
  if (i == digits_begin) return std::nullopt;
  return result;
}

template <class T>
ScalarRead to_integer(std::string_view text, T& out) {
  const auto scanned = scan_integer(text);
  if (!scanned) return ScalarRead::Invalid;
  if (scanned->too_large) return ScalarRead::OutOfRange;
  const uint64_t m = scanned->magnitude;
  if constexpr (std::is_signed_v<T>) {
    // For int32_t, max_positive is 2147483647 and a negative magnitude may be one more,
    // 2147483648, which is INT32_MIN.
    const uint64_t max_positive = static_cast<uint64_t>(std::numeric_limits<T>::max());
    if (scanned->negative) {
      if (m > max_positive + 1) return ScalarRead::OutOfRange;
      // -(m) computed without overflowing at the type's minimum.
      out = m == 0 ? T{0} : static_cast<T>(-static_cast<T>(m - 1) - 1);
    } else {
      if (m > max_positive) return ScalarRead::OutOfRange;
      out = static_cast<T>(m);
    }
  } else {
    // Unsigned targets reject any minus sign, even on zero: "-0" is OutOfRange.
    if (scanned->negative || m > std::numeric_limits<T>::max()) return ScalarRead::OutOfRange;
    out = static_cast<T>(m);
  }
  return ScalarRead::Ok;
}

// The YAML spellings of infinity and not-a-number, or nothing.
std::optional<float> special_float(std::string_view text) {
  bool negative = false;
  std::string_view rest = text;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (equals_ignoring_ascii_case(rest, ".inf")) {
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  // The sign is ignored here, so "-.nan" gives the same quiet NaN as ".nan".
  if (equals_ignoring_ascii_case(rest, ".nan")) return std::numeric_limits<float>::quiet_NaN();
  return std::nullopt;
}

}  // namespace

std::string_view trim_yaml_blanks(std::string_view text) {
  // Only these four characters count as blanks; any other whitespace stays and makes a number or
  // word invalid.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

ScalarRead parse_yaml_int(std::string_view text, int32_t& out) { return to_integer(text, out); }
ScalarRead parse_yaml_int(std::string_view text, int64_t& out) { return to_integer(text, out); }
ScalarRead parse_yaml_int(std::string_view text, uint32_t& out) { return to_integer(text, out); }

bool is_yaml_integer(std::string_view text) { return scan_integer(text).has_value(); }

// Specials are matched first, so the decimal reader sees only other spellings; a non-finite value
// it returns is OutOfRange.
ScalarRead parse_yaml_float(std::string_view text, float& out) {
  text = trim_yaml_blanks(text);
  if (const auto special = special_float(text)) {
    out = *special;
    return ScalarRead::Ok;
  }
  const auto value = parse_decimal_float(text);
  if (!value) return ScalarRead::Invalid;
  if (!std::isfinite(*value)) return ScalarRead::OutOfRange;
  out = *value;
  return ScalarRead::Ok;
}

bool is_yaml_float(std::string_view text) {
  text = trim_yaml_blanks(text);
  // Only whether the decimal reader returns a value is tested, not whether that value is finite.
  return special_float(text).has_value() || parse_decimal_float(text).has_value();
}

// The single letters y and n count too, so a scalar "n" reads as false.
std::optional<bool> parse_yaml_bool(std::string_view text) {
  text = trim_yaml_blanks(text);
  for (const auto word : {"true", "yes", "on", "y"}) {
    if (equals_ignoring_ascii_case(text, word)) return true;
  }
  for (const auto word : {"false", "no", "off", "n"}) {
    if (equals_ignoring_ascii_case(text, word)) return false;
  }
  return std::nullopt;
}

// The text is compared as given, without trimming, so " null" is no null.
bool is_yaml_null_text(std::string_view text) {
  return text.empty() || text == "~" || equals_ignoring_ascii_case(text, "null");
}

}  // namespace revaz::sdk
