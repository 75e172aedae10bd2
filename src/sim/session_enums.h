// The small enumerations of a frame: what kind of session, event, track and rubber it is, and how
// each car stands in its result row. Their numeric values are stable.
#pragma once

#include <cstdint>

namespace revaz::sim {

enum class SessionPhase : uint8_t { Practice = 0, Qualify = 1, Race = 2, Testing = 3, Other = 4 };

enum class SessionKind : uint8_t { Official = 0, Special = 1, NoSeries = 2, League = 3, WithAi = 4, Other = 5 };

enum class TrackCategory : uint8_t {
  Oval = 0,
  SportsCar = 1,
  FormulaCar = 2,
  DirtOval = 3,
  DirtRoad = 4,
  Road = 5,
  Other = 6,
};

enum class RubberState : uint8_t {
  Clean = 0,
  SlightUsage = 1,
  LowUsage = 2,
  ModeratelyLowUsage = 3,
  ModerateUsage = 4,
  ModeratelyHighUsage = 5,
  HighUsage = 6,
  ExtensiveUsage = 7,
  MaximumUsage = 8,
  CarryOver = 9,
};

enum class RunningStatus : uint8_t { Running = 0, Out = 1, Unknown = 2 };

enum class ResultRowState : uint8_t { Untimed = 0, Timed = 1, NoRow = 2 };

}  // namespace revaz::sim
