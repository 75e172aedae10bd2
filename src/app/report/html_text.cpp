/*
 * Formats the report's texts. escape_html decodes the input lossily and walks it one UTF-8
 * sequence at a time. format_lap_time splits a time in whole milliseconds into minutes, seconds
 * and milliseconds. The appenders write numbers straight into the page string.
 */
#include "app/report/html_text.h"

#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "app/console_text.h"
#include "platform/utf8.h"

namespace revaz::app {

namespace {

constexpr std::string_view kMissing = "\u2014";

// Length of the UTF-8 sequence that starts with this byte in valid UTF-8.
size_t sequence_length(unsigned char lead) {
  // Correct only on well-formed UTF-8, which the lossy decoding guarantees. No sequence starts
  // with a continuation byte 80 to BF, so every lead below E0 here is C2 to DF.
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

std::string escape_html(std::string_view text) {
  const std::string decoded = platform::utf8_lossy(text);
  std::string out;
  out.reserve(decoded.size());
  for (size_t i = 0; i < decoded.size();) {
    const auto lead = static_cast<unsigned char>(decoded[i]);
    const size_t n = sequence_length(lead);
    if (n == 1) {
      const char c = decoded[i];
      if (lead < 0x20 || lead == 0x7F) {
        // dropped
      } else if (c == '"') {
        out += "&quot;";
      } else if (c == '&') {
        out += "&amp;";
      } else if (c == '\'') {
        out += "&#39;";
      } else if (c == '<') {
        out += "&lt;";
      } else if (c == '>') {
        out += "&gt;";
      } else {
        out += c;
      }
    } else {
      // U+0080 to U+009F are C2 80 to C2 9F.
      const bool c1_control = n == 2 && lead == 0xC2 && static_cast<unsigned char>(decoded[i + 1]) <= 0x9F;
      if (!c1_control) out.append(decoded, i, n);
    }
    i += n;
  }
  return out;
}

std::string format_lap_time(std::optional<float> seconds) {
  // Zero and negative times give "—" as well as absent and non-finite ones.
  if (!seconds || !std::isfinite(*seconds) || !(*seconds > 0.0f)) return std::string(kMissing);
  // Example: 83.4567 s gives 83456.7, rounded to 83457 ms, printed "1:23.457". Because the split
  // starts from whole milliseconds, 59.9996 s carries over to "1:00.000".
  const double rounded = std::round(static_cast<double>(*seconds) * 1000.0);  // halves away from zero
  const uint64_t ms = whole_count(rounded);
  return fmt::format("{}:{:02}.{:03}", ms / 60000, (ms / 1000) % 60, ms % 1000);
}

void append_fixed(std::string& out, double value, int decimals) {
  // The precision is a nested argument, so for example 3.14159 with 2 decimals appends "3.14".
  fmt::format_to(std::back_inserter(out), "{:.{}f}", value, decimals);
}

void append_signed_fixed(std::string& out, double value, int decimals) {
  fmt::format_to(std::back_inserter(out), "{:+.{}f}", value, decimals);
}

void append_signed_int(std::string& out, int64_t value) { fmt::format_to(std::back_inserter(out), "{:+}", value); }

}  // namespace revaz::app
