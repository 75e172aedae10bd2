// What the record command reads in a session-info text: which session it belongs to, and how a
// recording that it starts is named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace revaz::app {

// What separates one recording from the next. Texts compare byte for byte: "Replay" and
// "replay" are two identities.
struct SessionIdentity {
  int32_t session_id = 0;
  int32_t subsession_id = 0;
  std::string sim_mode;

  bool operator==(const SessionIdentity&) const = default;
};

struct SessionTextFacts {
  SessionIdentity identity;               // (0, 0, "") for a text that does not parse
  // The track part of a recording's file name; nothing when the text allows no recording (a
  // track name of blanks only).
  std::optional<std::string> name_part;
  std::string source;                     // "replay" or "live"
};

// A text that does not parse is no failure: it is recorded as "pista", "live".
SessionTextFacts read_session_text_facts(std::string_view text);

// One character of the result per character of the text: 0-9 and a-z stay, A-Z become lower
// case, anything else (blank, punctuation, any other letter, however many bytes) becomes '-'.
std::string slugify(std::string_view text);

// The slug of a track name, or "pista" when the slug holds nothing but '-'.
std::string track_name_part(std::string_view track_name);

}  // namespace revaz::app
