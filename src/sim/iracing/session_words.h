// Classifiers of the simulator's session words: the phase of a session, the kind of event, the
// kind of track, the rubber state, and how each car stands in its result row. None fails: an
// unknown or empty word falls to the table's last value (or to no rubber state). Letter case is
// folded in ASCII only.
#pragma once

#include <optional>
#include <string_view>

#include "sdk/session/session_info.h"
#include "sim/session_enums.h"

namespace revaz::sim {

// The first of "race", "qualify", "practice", "warmup", "testing" that the folded text contains.
SessionPhase classify_session_type(std::string_view session_type);
// Words of the session type that set flags of their own, whatever the phase.
bool is_warmup_session(std::string_view session_type);
bool is_lone_qualify_session(std::string_view session_type);

// AI drivers first, then league, special event, official, a hosted session without series.
SessionKind classify_session_kind(const sdk::SessionInfo& info);
// Any Drivers entry (spectators and the pace car included) is an AI.
bool has_ai_driver(const sdk::DriverInfo& drivers);

// The whole folded Category, with '-' and '_' read as blanks, equal to one of the words.
TrackCategory classify_track_category(std::string_view category);

// The trimmed text equal (ignoring ASCII case) to one of the ten rubber words, else none.
std::optional<RubberState> classify_rubber_state(std::string_view text);

// For a car with a result row; a car without one is Unknown.
RunningStatus classify_running_status(const sdk::ResultPosition& row);

// NoRow unless the row exists with LapsComplete >= 0 and Position >= 1; then Timed when
// LastTime > 0, else Untimed.
ResultRowState classify_result_row(const sdk::ResultPosition* row);

}  // namespace revaz::sim
