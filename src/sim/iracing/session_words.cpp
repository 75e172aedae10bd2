/*
 * Maps the simulator's session-info texts and result rows to the small enumerations of the frame.
 * Most text classifiers walk a fixed table in order and return the first entry that matches, so
 * table order settles texts that fit several entries. The track category instead compares the
 * whole folded text, and the rubber state compares the trimmed text ignoring case. The session
 * kind is judged from the driver list and the weekend fields together, and a result row from its
 * numeric fields before its text.
 */
#include "sim/iracing/session_words.h"

#include <array>
#include <string>
#include <utility>

#include "platform/ascii_case.h"
#include "sdk/session/white_space.h"

namespace revaz::sim {

using platform::contains_lower_word;
using platform::equals_ignoring_ascii_case;

SessionPhase classify_session_type(std::string_view session_type) {
  // Table order decides texts holding several words: one containing both "race" and "qualify" is
  // Race. A warmup is filed as Practice here, while is_warmup_session flags it separately.
  static constexpr std::array<std::pair<std::string_view, SessionPhase>, 5> kWords{{
      {"race", SessionPhase::Race},
      {"qualify", SessionPhase::Qualify},
      {"practice", SessionPhase::Practice},
      {"warmup", SessionPhase::Practice},
      {"testing", SessionPhase::Testing},
  }};
  for (const auto& [word, phase] : kWords) {
    if (contains_lower_word(session_type, word)) return phase;
  }
  return SessionPhase::Other;
}

bool is_warmup_session(std::string_view session_type) { return contains_lower_word(session_type, "warmup"); }

bool is_lone_qualify_session(std::string_view session_type) { return contains_lower_word(session_type, "lone"); }

bool has_ai_driver(const sdk::DriverInfo& drivers) {
  for (const sdk::Driver& d : drivers.Drivers) {
    if (d.CarIsAI != 0) return true;
  }
  return false;
}

SessionKind classify_session_kind(const sdk::SessionInfo& info) {
  const sdk::WeekendInfo& w = info.WeekendInfo;
  // Checks run in priority order, so a league session with any AI driver is WithAi, and an
  // official one with AI is never Official.
  if (has_ai_driver(info.DriverInfo)) return SessionKind::WithAi;
  if (w.LeagueID >= 1) return SessionKind::League;
  if (contains_lower_word(w.EventType, "special")) return SessionKind::Special;
  if (w.Official != 0) return SessionKind::Official;
  // Reached only by sessions without AI that are neither league, special nor official: a
  // subsession id with series 0 marks them NoSeries.
  if (w.SubSessionID >= 1 && w.SeriesID == 0) return SessionKind::NoSeries;
  return SessionKind::Other;
}

TrackCategory classify_track_category(std::string_view category) {
  static constexpr std::array<std::pair<std::string_view, TrackCategory>, 8> kWords{{
      {"oval", TrackCategory::Oval},
      {"sportscar", TrackCategory::SportsCar},
      {"sports car", TrackCategory::SportsCar},
      {"formulacar", TrackCategory::FormulaCar},
      {"formula car", TrackCategory::FormulaCar},
      {"dirt oval", TrackCategory::DirtOval},
      {"dirt road", TrackCategory::DirtRoad},
      {"road", TrackCategory::Road},
  }};
  // Longer texts cannot match any word; folding only those that could keeps this allocation-free.
  constexpr size_t kLongest = 11;
  // kLongest is the length of "formula car", the longest table word.
  if (category.size() > kLongest) return TrackCategory::Other;
  std::array<char, kLongest> folded{};
  // Each character is folded and '-' or '_' becomes a blank, so "Dirt_Oval" reads "dirt oval" and
  // gives DirtOval, while "road course" matches no whole word and is Other.
  for (size_t i = 0; i < category.size(); ++i) {
    const char c = platform::fold_ascii(category[i]);
    folded[i] = (c == '-' || c == '_') ? ' ' : c;
  }
  const std::string_view text(folded.data(), category.size());
  for (const auto& [word, value] : kWords) {
    if (text == word) return value;
  }
  return TrackCategory::Other;
}

std::optional<RubberState> classify_rubber_state(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, RubberState>, 10> kWords{{
      {"clean", RubberState::Clean},
      {"slight usage", RubberState::SlightUsage},
      {"low usage", RubberState::LowUsage},
      {"moderately low usage", RubberState::ModeratelyLowUsage},
      {"moderate usage", RubberState::ModerateUsage},
      {"moderately high usage", RubberState::ModeratelyHighUsage},
      {"high usage", RubberState::HighUsage},
      {"extensive usage", RubberState::ExtensiveUsage},
      {"maximum usage", RubberState::MaximumUsage},
      {"carry over", RubberState::CarryOver},
  }};
  // Trimming first lets " Clean " match; only the ten full phrases count, so "moderate" alone
  // gives none.
  const std::string_view trimmed = sdk::trim_white_space(text);
  for (const auto& [word, value] : kWords) {
    if (equals_ignoring_ascii_case(trimmed, word)) return value;
  }
  return std::nullopt;
}

RunningStatus classify_running_status(const sdk::ResultPosition& row) {
  // ReasonOutId wins over the text: a row with ReasonOutId 1 and ReasonOutStr "Running" is Out.
  if (row.ReasonOutId >= 1) return RunningStatus::Out;
  if (equals_ignoring_ascii_case(row.ReasonOutStr, "running")) return RunningStatus::Running;
  return RunningStatus::Unknown;
}

ResultRowState classify_result_row(const sdk::ResultPosition* row) {
  // A row with Position 0 or LapsComplete -1 counts as no row; one with LastTime 0 or -1 is
  // Untimed.
  if (row == nullptr || row->LapsComplete < 0 || row->Position < 1) return ResultRowState::NoRow;
  return row->LastTime > 0.0f ? ResultRowState::Timed : ResultRowState::Untimed;
}

}  // namespace revaz::sim
