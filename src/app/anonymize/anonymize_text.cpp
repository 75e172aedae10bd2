/*
 * Rewrites session-info text line by line. Each line is split into indent, list dash and key. A
 * key in the replacement table gets a value generated from the car index read most recently, and
 * other keys inside a Drivers block are dropped unless kept. The driver id comes from a first pass
 * over the whole text.
 */
#include "app/anonymize/anonymize_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "sdk/session/white_space.h"

namespace revaz::app {

namespace {

constexpr uint64_t kIdBase = 900000;

using sdk::trim_white_space;

// An optional "+" and one or more ASCII digits that fit 64 bits unsigned.
std::optional<uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // The test runs before multiplying, so value * 10 + digit always fits: "18446744073709551615"
    // parses and "18446744073709551616" gives none.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

struct Line {
  std::string_view content;  // without its ending
  std::string_view indent;
  std::string_view rest0;  // after the indent
  std::string_view dash;   // "- " or empty
  std::string_view rest;   // after the dash
  std::optional<std::string_view> key;
};

Line split_line(std::string_view content) {
  Line l;
  l.content = content;
  l.rest0 = sdk::trim_white_space_start(content);
  l.indent = content.substr(0, content.size() - l.rest0.size());
  l.dash = l.rest0.substr(0, l.rest0.rfind("- ", 0) == 0 ? 2 : 0);
  l.rest = l.rest0.substr(l.dash.size());
  const size_t colon = l.rest.find(':');
  // Only the text before the first colon is the key: "  - CarIdx: 3" gives indent "  ", dash "- "
  // and key "CarIdx", and a line without a colon has no key.
  if (colon != std::string_view::npos) l.key = trim_white_space(l.rest.substr(0, colon));
  return l;
}

// Calls f with each line's content: split at line feeds, a carriage return before a line feed
// belonging to the ending, a last line without a line feed counting too.
template <class F>
void for_each_line(std::string_view text, F f) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    // Only a carriage return right before a line feed is removed; a final line feed yields no
    // extra empty line, and empty text yields no lines.
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
}

// The driver id: 900000 plus the first DriverCarIdx value, when it parses.
uint64_t driver_id(std::string_view text) {
  uint64_t id = kIdBase;
  bool found = false;
  for_each_line(text, [&](std::string_view line) {
    if (found) return;
    const std::string_view trimmed = trim_white_space(line);
    constexpr std::string_view kKey = "DriverCarIdx:";
    if (trimmed.rfind(kKey, 0) != 0) return;
    // Set before parsing, so only the first DriverCarIdx line counts, and an unparsable value
    // leaves 900000; "DriverCarIdx: 7" gives 900007.
    found = true;
    if (const auto v = parse_unsigned(trim_white_space(trimmed.substr(kKey.size())))) id = kIdBase + *v;
  });
  return id;
}

std::string_view first_character(std::string_view text) {
  if (text.empty()) return text;
  size_t n = 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return text.substr(0, n);
}

// A FrequencyName that already starts with "@" (quotes around it or not) is left alone.
bool frequency_already_anonymous(const Line& l) {
  std::string_view value = trim_white_space(l.rest.substr(l.rest.find(':') + 1));
  while (!value.empty() && value.front() == '"') value.remove_prefix(1);
  while (!value.empty() && value.back() == '"') value.remove_suffix(1);
  return !value.empty() && value.front() == '@';
}

// The new value of a key of the replacement table; none for any other key.
std::optional<std::string> replacement(std::string_view key, std::optional<uint64_t> car, uint64_t driver) {
  std::string_view given, family;
  if (car) {
    // The given name uses index car + car / 24 and the family name uses car, each wrapped to its
    // table size, so a car index always maps to the same name.
    given = kAnonGivenNames[(*car + *car / 24) % kAnonGivenNames.size()];
    family = kAnonFamilyNames[*car % kAnonFamilyNames.size()];
  }
  if (key == "UserID" || key == "TeamID") return std::to_string(car ? kIdBase + *car : kIdBase);
  if (key == "UserName") return car ? std::string(given) + " " + std::string(family) : "Piloto";
  if (key == "Initials") return car ? std::string(first_character(given)) + std::string(first_character(family)) : "PP";
  if (key == "AbbrevName") {
    return car ? std::string(family) + ", " + std::string(first_character(given)) : "Piloto, P";
  }
  if (key == "TeamName") {
    if (!car) return "Equipo";
    std::string number = std::to_string(*car);
    // Pads to two digits: car 3 gives "Equipo 03", car 123 "Equipo 123".
    if (number.size() < 2) number.insert(0, 2 - number.size(), '0');
    return "Equipo " + number;
  }
  if (key == "DriverUserID") return std::to_string(driver);
  if (key == "LeagueID" || key == "SessionID" || key == "SubSessionID" || key == "LeagueSeasonID") return "0";
  if (key == "TelemetryDiskFile") return "";
  if (key == "FrequencyName") return "\"@CANAL\"";
  return std::nullopt;
}

bool kept_in_driver_list(std::string_view key) {
  return std::find(kAnonKeptDriverKeys.begin(), kAnonKeptDriverKeys.end(), key) != kAnonKeptDriverKeys.end();
}

}  // namespace

std::string anonymize_session_text(std::string_view text) {
  const uint64_t driver = driver_id(text);
  std::optional<uint64_t> car;
  bool in_drivers = false;
  size_t drivers_indent = 0;
  std::string out;
  out.reserve(text.size());
  for_each_line(text, [&](std::string_view content) {
    const Line l = split_line(content);
    // A Drivers block ends at the first non-blank line that is indented no deeper than "Drivers:"
    // and is not a "- " item. Blank lines and same-indent items stay inside. The car index is
    // forgotten there.
    if (in_drivers && !l.rest0.empty() && l.indent.size() <= drivers_indent && l.dash.empty()) {
      in_drivers = false;
      car.reset();
    }
    if (l.rest0 == "Drivers:") {
      drivers_indent = l.indent.size();
      in_drivers = true;
    }
    constexpr std::string_view kCarIdx = "CarIdx:";
    // Matched after the dash, so "- CarIdx: 5" sets the car, which stays set until a Drivers block
    // ends.
    if (l.rest.rfind(kCarIdx, 0) == 0) car = parse_unsigned(trim_white_space(l.rest.substr(kCarIdx.size())));
    const bool droppable = in_drivers && l.rest0 != "Drivers:";
    if (l.key) {
      std::optional<std::string> value;
      // A replaced line is rebuilt from its parts with ": ", so the original spacing and value are
      // not kept.
      if (!(*l.key == "FrequencyName" && frequency_already_anonymous(l))) value = replacement(*l.key, car, driver);
      if (value) {
        out += l.indent;
        out += l.dash;
        out += *l.key;
        out += ": ";
        out += *value;
        out += '\n';
        return;
      }
      // Replacement wins over dropping, and the "Drivers:" header itself is never dropped.
      if (droppable && !kept_in_driver_list(*l.key)) return;
    }
    out += content;
    // Every output line ends with a single line feed, so carriage returns are gone and a last line
    // without a line feed gains one.
    out += '\n';
  });
  return out;
}

}  // namespace revaz::app
