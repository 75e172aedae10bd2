#include "sdk/session/decimal_float.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace revaz::sdk {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <class Float>
std::optional<Float> parse_decimal(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t mantissa_begin = i;

  // Scale of the first significant digit (its power of ten, before the exponent), to tell an
  // overflow from an underflow when the conversion reports the value out of range.
  int64_t first_significant = 0;
  bool seen_significant = false;
  size_t int_digits = 0;
  while (i < text.size() && is_digit(text[i])) {
    if (!seen_significant && text[i] != '0') seen_significant = true;
    if (seen_significant) ++first_significant;
    ++int_digits, ++i;
  }
  size_t frac_digits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      if (!seen_significant) {
        if (text[i] != '0') seen_significant = true;
        else --first_significant;
      }
      ++frac_digits, ++i;
    }
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    if (i == text.size() || !is_digit(text[i])) return std::nullopt;
    while (i < text.size() && is_digit(text[i])) {
      if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');  // saturates: far out of range anyway
      ++i;
    }
    if (exp_negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  if (!seen_significant) return negative ? -Float{0} : Float{0};

  Float value = 0;
  const char* first = text.data() + mantissa_begin;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone when out of range: decide by the size of the number.
    const bool huge = first_significant + exponent > 0;
    value = huge ? std::numeric_limits<Float>::infinity() : Float{0};
  } else if (ec != std::errc() || end != last) {
    return std::nullopt;  // the grammar above accepts only what from_chars reads whole
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<float> parse_decimal_float(std::string_view text) { return parse_decimal<float>(text); }

std::optional<double> parse_decimal_double(std::string_view text) { return parse_decimal<double>(text); }

}  // namespace revaz::sdk
