/*
 * Reads what the recorder needs from a session-info text. The weekend's session id, subsession id
 * and sim mode form the identity, the track name becomes a slug for the file name, and the replay
 * flag picks the source word.
 */
#include "app/record/session_identity.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "platform/utf8.h"
#include "sdk/session/session_info.h"
#include "sdk/session/white_space.h"

namespace revaz::app {

namespace {

constexpr std::string_view kFallbackName = "pista";

}  // namespace

std::string slugify(std::string_view text) {
  // After the lossy decoding every character is one well-formed UTF-8 sequence, so counting
  // lead bytes counts characters.
  const std::string decoded = platform::utf8_lossy(text);
  std::string out;
  out.reserve(decoded.size());
  for (char c : decoded) {
    const char folded = platform::fold_ascii(c);
    // Lead bytes of non-ASCII characters give one '-' and their continuation bytes give nothing.
    // For example, "Spa 24h" gives "spa-24h", and "Nürburgring" gives "n-rburgring".
    if ((folded >= 'a' && folded <= 'z') || (folded >= '0' && folded <= '9')) out += folded;
    else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out += '-';
  }
  return out;
}

std::string track_name_part(std::string_view track_name) {
  std::string slug = slugify(track_name);
  // all_of is true for an empty slug too. So an empty name and a name like "!!" (slug "--") both
  // become "pista".
  if (std::all_of(slug.begin(), slug.end(), [](char c) { return c == '-'; })) return std::string(kFallbackName);
  return slug;
}

SessionTextFacts read_session_text_facts(std::string_view text) {
  SessionTextFacts facts;
  auto info = sdk::parse_session_info(text);
  if (!info) {
    facts.name_part = std::string(kFallbackName);
    facts.source = "live";
    return facts;
  }
  const sdk::WeekendInfo& weekend = info->WeekendInfo;
  facts.identity = {weekend.SessionID, weekend.SubSessionID, weekend.SimMode};
  // A name of blanks only leaves name_part empty, which tells the recorder not to start a
  // recording.
  if (!sdk::trim_white_space(weekend.TrackName).empty()) facts.name_part = track_name_part(weekend.TrackName);
  facts.source = weekend.is_replay() ? "replay" : "live";
  return facts;
}

}  // namespace revaz::app
