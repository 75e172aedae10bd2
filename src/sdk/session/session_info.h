// SessionInfo: the simulator's session-info text as typed records. Field names are the
// simulator's own keys. Every key is optional: a missing one leaves its field at the default
// below. Records are plain values, built once by parse_session_info and owned by its caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/sdk_error.h"

namespace revaz::sdk {

struct WeekendOptions {
  std::optional<int32_t> IncidentLimit;  // never negative; a word such as "unlimited" gives none
};

struct WeekendInfo {
  std::string TrackName;
  int32_t TrackID = 0;
  std::string TrackLength;  // a number and a unit, e.g. "5.79 km"
  std::string TrackDisplayName;
  std::string TrackDisplayShortName;
  std::string TrackConfigName;
  std::string TrackCity;
  std::string TrackCountry;
  int32_t TrackNumTurns = 0;
  std::string TrackType;
  std::string SimMode;
  int32_t SeriesID = 0;
  int32_t SeasonID = 0;
  int32_t SessionID = 0;
  int32_t SubSessionID = 0;
  int32_t LeagueID = 0;
  int32_t Official = 0;
  int32_t RaceWeek = 0;
  std::string EventType;
  std::string Category;
  int32_t NumCarClasses = 0;
  int32_t NumCarTypes = 0;
  ::revaz::sdk::WeekendOptions WeekendOptions;
  std::optional<std::string> TrackPitSpeedLimit;  // a number and a unit, e.g. "72.00 kph"
  std::optional<int32_t> SeasonYear;
  std::optional<int32_t> SeasonQuarter;

  // The first token of TrackLength read as a number of kilometres, in metres.
  std::optional<float> track_length_m() const;
  // SimMode is "replay" in any ASCII letter case.
  bool is_replay() const;
  // TrackPitSpeedLimit ("<number> <kph|km/h|mph|m/s>") in metres per second, when positive.
  std::optional<float> pit_speed_limit_mps() const;
};

struct ResultPosition {
  int32_t Position = 0;
  int32_t ClassPosition = 0;
  int32_t CarIdx = 0;
  int32_t Lap = 0;
  float Time = 0.0f;
  int32_t FastestLap = 0;
  float FastestTime = 0.0f;
  float LastTime = 0.0f;
  int32_t LapsLed = 0;
  int32_t LapsComplete = 0;
  int32_t Incidents = 0;
  int32_t ReasonOutId = 0;
  std::string ReasonOutStr;
  std::optional<int32_t> StartingPosition;
  std::optional<int32_t> ClassStartingPosition;
};

struct Session {
  int32_t SessionNum = 0;
  std::string SessionLaps;
  std::string SessionTime;
  std::string SessionType;
  std::string SessionName;
  std::vector<ResultPosition> ResultsPositions;
  std::optional<std::string> SessionTrackRubberState;
  std::optional<uint32_t> ResultsNumCautionFlags;
};

struct SessionInfoSection {
  std::vector<Session> Sessions;
};

struct Driver {
  int32_t CarIdx = 0;
  std::string UserName;
  int64_t UserID = 0;
  std::string AbbrevName;
  std::string Initials;
  int64_t TeamID = 0;
  std::string TeamName;
  std::string CarNumber;
  int32_t CarNumberRaw = 0;
  std::string CarPath;
  int32_t CarID = 0;
  int32_t CarClassID = 0;
  std::string CarClassShortName;
  int32_t CarClassRelSpeed = 0;
  std::optional<uint32_t> CarClassColor;  // 0 to 0xFFFFFF
  float CarClassEstLapTime = 0.0f;
  std::string CarScreenName;
  std::string CarScreenNameShort;
  int32_t CarIsPaceCar = 0;
  int32_t CarIsAI = 0;
  int32_t IsSpectator = 0;
  int32_t IRating = 0;
  int32_t LicLevel = 0;
  int32_t LicSubLevel = 0;
  std::string LicString;
  std::optional<uint32_t> LicColor;  // 0 to 0xFFFFFF
  std::string FlairName;
  int32_t FlairID = 0;
  int32_t CurDriverIncidentCount = 0;
  int32_t TeamIncidentCount = 0;

  // FlairName, unless empty or "-none-"; a view into this record.
  std::optional<std::string_view> flair_name() const;
};

struct DriverInfo {
  int32_t DriverCarIdx = 0;
  int32_t PaceCarIdx = 0;
  float DriverCarFuelMaxLtr = 0.0f;
  float DriverCarMaxFuelPct = 0.0f;
  float DriverCarSLFirstRPM = 0.0f;
  float DriverCarSLShiftRPM = 0.0f;
  float DriverCarSLLastRPM = 0.0f;
  float DriverCarSLBlinkRPM = 0.0f;
  float DriverCarRedLine = 0.0f;
  float DriverCarEstLapTime = 0.0f;
  std::vector<Driver> Drivers;
  std::optional<float> DriverPitTrkPct;
  int64_t DriverUserID = 0;

  // The first entry of Drivers with this CarIdx, or null; points into this record.
  const Driver* driver_by_car_idx(int32_t car_idx) const;
};

struct Sector {
  int32_t SectorNum = 0;
  float SectorStartPct = 0.0f;
};

struct SplitTimeInfo {
  std::vector<Sector> Sectors;
};

struct CameraGroup {
  int32_t GroupNum = 0;
  std::string GroupName;
  bool IsScenic = false;
};

struct CameraInfo {
  std::vector<CameraGroup> Groups;
};

struct SessionInfo {
  ::revaz::sdk::WeekendInfo WeekendInfo;
  ::revaz::sdk::SessionInfoSection SessionInfo;
  ::revaz::sdk::DriverInfo DriverInfo;
  ::revaz::sdk::SplitTimeInfo SplitTimeInfo;
  ::revaz::sdk::CameraInfo CameraInfo;
};

// Reads one session-info text (UTF-8) after the quoting rewrite. Any failure, whatever its cause,
// is SdkError Yaml with the reader's message, its place in the rewritten text and an excerpt.
SdkResult<SessionInfo> parse_session_info(std::string_view text);

}  // namespace revaz::sdk
