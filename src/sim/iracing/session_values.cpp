/*
 * Derives from one parsed session info every value the adapter reuses until the next session text:
 * the frame's session-info fields, the car entries, the per-session parts and a table of result
 * rows for each session and car. compute builds all of them in one pass. The adapter then looks up
 * sessions by session number and rows by session and car position. The car list and the row table
 * come from the same filtered driver list, which keeps their indices aligned.
 */
#include "sim/iracing/session_values.h"

#include <cmath>

#include "sdk/session/white_space.h"
#include "sim/iracing/float_rules.h"
#include "sim/iracing/player_readers.h"
#include "sim/iracing/session_limits.h"
#include "sim/iracing/session_words.h"

namespace revaz::sim {

namespace {

constexpr size_t kMaxReasonChars = 128;

// Class positions count from 0 in the session info and from 1 in the frame.
std::optional<uint16_t> class_position_from(int32_t value) {
  // Example: 0 gives 1 and 65534 gives 65535; negatives and 65535 or more give none.
  if (value < 0 || value > 65534) return std::nullopt;
  return static_cast<uint16_t>(value + 1);
}

std::optional<int32_t> not_negative(int32_t value) {
  return value >= 0 ? std::optional<int32_t>(value) : std::nullopt;
}

std::optional<std::string> not_empty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

const sdk::ResultPosition* row_of(const sdk::Session& session, int32_t car_idx) {
  for (const sdk::ResultPosition& row : session.ResultsPositions) {
    // When the list holds duplicates, the first row for the car wins.
    if (row.CarIdx == car_idx) return &row;
  }
  return nullptr;
}

SessionPartValues session_part(const sdk::Session& s) {
  SessionPartValues v;
  v.session_num = s.SessionNum;
  v.session_laps = parse_session_laps(s.SessionLaps);
  v.session_time_limit = parse_session_time_limit(s.SessionTime);
  // The rubber state keeps its default when the session info omits it.
  if (s.SessionTrackRubberState) v.rubber_state = classify_rubber_state(*s.SessionTrackRubberState);
  v.caution_flags = s.ResultsNumCautionFlags;
  v.is_warmup = is_warmup_session(s.SessionType);
  v.is_lone_qualify = is_lone_qualify_session(s.SessionType);
  v.session_phase = classify_session_type(s.SessionType);
  return v;
}

CarRowValues car_row_values(const sdk::ResultPosition* row) {
  CarRowValues v;
  // Without a row every field keeps its default.
  if (row == nullptr) return v;
  if (row->Incidents >= 0) v.incidents = row->Incidents;
  v.running_status = classify_running_status(*row);
  v.result_state = classify_result_row(row);
  // Last time and laps complete are copied only when the row is classified as present.
  if (v.result_state != ResultRowState::NoRow) {
    v.result_last_time = row->LastTime;
    v.result_laps_complete = row->LapsComplete;
  }
  return v;
}

CarEntry car_entry_from_driver(const sdk::Driver& d) {
  CarEntry e;
  e.car_number = d.CarNumber;
  e.abbrev_name = d.AbbrevName;
  e.initials = d.Initials;
  e.user_name = d.UserName;
  if (const auto flair = d.flair_name()) e.flair_name = std::string(*flair);
  e.lic_string = not_empty(d.LicString);
  e.team_name = not_empty(d.TeamName);
  // An iRating below 2 leaves the field absent.
  if (d.IRating >= 2) e.irating = d.IRating;
  e.user_id = d.UserID;
  e.is_ai = d.CarIsAI != 0;
  e.car = player_car_from_driver(d);
  e.car_idx = static_cast<uint32_t>(d.CarIdx);
  e.car_class_id = d.CarClassID;
  e.is_pace_car = d.CarIsPaceCar != 0;
  return e;
}

std::vector<CarClass> car_classes_of(const std::vector<sdk::Driver>& drivers) {
  std::vector<CarClass> classes;
  for (const sdk::Driver& d : drivers) {
    // Spectators and pace cars define no class.
    if (d.IsSpectator != 0 || d.CarIsPaceCar != 0) continue;
    bool known = false;
    // The first driver seen with each class id supplies the class's name, colour and estimated lap
    // time; later drivers of that class are skipped.
    for (const CarClass& c : classes) known = known || c.class_id == d.CarClassID;
    if (known) continue;
    CarClass c;
    // Falls back on the short car name when the class has no short name.
    c.name = !d.CarClassShortName.empty() ? d.CarClassShortName : d.CarScreenNameShort;
    c.color = d.CarClassColor;
    if (d.CarClassEstLapTime > 0.0f) c.est_lap_time = d.CarClassEstLapTime;
    c.class_id = d.CarClassID;
    classes.push_back(std::move(c));
  }
  return classes;
}

void fill_session_part(SimFrame& f, const sdk::SessionInfo& info) {
  const sdk::WeekendInfo& w = info.WeekendInfo;
  const sdk::DriverInfo& di = info.DriverInfo;
  const sdk::Driver* player = di.driver_by_car_idx(di.DriverCarIdx);

  f.track_name = w.TrackName;
  f.track_display_name = w.TrackDisplayName;
  f.track_config_name = w.TrackConfigName;
  f.track_id = w.TrackID;
  f.track_length_m = w.track_length_m();
  f.car_classes = car_classes_of(di.Drivers);
  // Sector starts and camera groups are appended in the session info's order.
  for (const sdk::Sector& s : info.SplitTimeInfo.Sectors) f.sector_starts.push_back(s.SectorStartPct);
  for (const sdk::CameraGroup& g : info.CameraInfo.Groups) f.camera_groups.push_back({g.GroupNum, g.GroupName, g.IsScenic});
  f.track_category = classify_track_category(w.Category);
  // The user id comes from DriverUserID, else from the player's driver row, and stays absent when
  // neither is at least 1.
  if (di.DriverUserID >= 1) {
    f.user_id = di.DriverUserID;
  } else if (player != nullptr && player->UserID >= 1) {
    f.user_id = player->UserID;
  }
  if (w.SessionID >= 1) f.session_id = static_cast<uint64_t>(w.SessionID);
  if (w.SubSessionID >= 1) f.subsession_id = static_cast<uint64_t>(w.SubSessionID);
  f.session_kind = classify_session_kind(info);
  f.official_no_ai = w.Official != 0 && !has_ai_driver(di);
  if (w.SeasonID >= 1) f.season_id = w.SeasonID;
  if (w.SeasonYear && *w.SeasonYear >= 2000 && *w.SeasonYear <= 9999) f.season_year = w.SeasonYear;
  if (w.SeasonQuarter && *w.SeasonQuarter >= 1 && *w.SeasonQuarter <= 4) f.season_quarter = w.SeasonQuarter;
  // A race week is kept only alongside a season id.
  if (w.RaceWeek >= 0 && f.season_id) f.race_week = w.RaceWeek;
  if (player != nullptr && player->IRating >= 2) f.player_irating = player->IRating;
  f.results = collect_session_results(info.SessionInfo.Sessions, di.DriverCarIdx);
  f.incident_limit = w.WeekendOptions.IncidentLimit;
  f.is_replay = w.is_replay();
  // A spectating player gets no player_car and therefore no red line.
  if (player != nullptr && player->IsSpectator == 0) {
    f.player_car = player_car_from_driver(*player);
    // player_car was assigned just above, so the arrow reaches a value.
    if (std::isfinite(di.DriverCarRedLine) && di.DriverCarRedLine > 0.0f) f.player_car->red_line_rpm = di.DriverCarRedLine;
  }
}

}  // namespace

std::string_view first_chars(std::string_view text, size_t max_chars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only UTF-8 lead bytes are counted, so the cut never lands inside a multi-byte sequence.
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    if (continuation) continue;
    // Example: max_chars 2 on "aéb" counts a and é, stops at b and returns the first three bytes,
    // "aé".
    if (chars == max_chars) return text.substr(0, i);
    ++chars;
  }
  return text;
}

PlayerCar player_car_from_driver(const sdk::Driver& driver) {
  PlayerCar car;
  car.car_path = driver.CarPath;
  // The full screen name is used unless it is blank after trimming; then the untrimmed short name
  // is taken.
  car.car_name = !sdk::trim_white_space(driver.CarScreenName).empty() ? driver.CarScreenName : driver.CarScreenNameShort;
  const std::string_view short_name = sdk::trim_white_space(driver.CarScreenNameShort);
  // The short name is stored trimmed, and only when it is not blank.
  if (!short_name.empty()) car.car_short_name = std::string(short_name);
  car.car_id = driver.CarID;
  return car;
}

std::optional<SessionResult> session_result_for_player(const sdk::Session& session, int32_t car_idx) {
  const sdk::ResultPosition* row = row_of(session, car_idx);
  if (row == nullptr) return std::nullopt;
  SessionResult r;
  // Reasons are cut to kMaxReasonChars characters, not bytes.
  if (!row->ReasonOutStr.empty()) r.reason_out = std::string(first_chars(row->ReasonOutStr, kMaxReasonChars));
  r.laps_complete = not_negative(row->LapsComplete);
  r.laps_led = not_negative(row->LapsLed);
  r.incidents = not_negative(row->Incidents);
  if (std::isfinite(row->FastestTime) && row->FastestTime > 0.0f) r.fastest_time = row->FastestTime;
  r.reason_out_id = not_negative(row->ReasonOutId);
  r.position = position_from(row->Position);
  // A class position is given only when the overall position is at least 1.
  if (row->Position >= 1) r.class_position = class_position_from(row->ClassPosition);
  if (row->StartingPosition) r.starting_position = position_from(*row->StartingPosition);
  // Class starting positions go through the same shift from counting at 0 to counting at 1 as
  // class positions.
  if (row->ClassStartingPosition) r.class_starting_position = class_position_from(*row->ClassStartingPosition);
  r.session_num = session.SessionNum;
  r.session_phase = classify_session_type(session.SessionType);
  return r;
}

std::vector<SessionResult> collect_session_results(const std::vector<sdk::Session>& sessions, int32_t car_idx) {
  std::vector<SessionResult> out;
  for (const sdk::Session& s : sessions) {
    // A session without a row for the car adds nothing, so indices into the result do not match
    // session indices.
    if (auto r = session_result_for_player(s, car_idx)) out.push_back(std::move(*r));
  }
  return out;
}

std::optional<size_t> SessionValues::session_index(int32_t session_num) const {
  for (size_t i = 0; i < sessions.size(); ++i) {
    // The first match wins, and a number not listed gives none.
    if (sessions[i].session_num == session_num) return i;
  }
  return std::nullopt;
}

const CarRowValues& SessionValues::car_row(std::optional<size_t> session, size_t car) const {
  static const CarRowValues kNoRow{};
  // An unknown session returns a shared empty row instead of indexing.
  if (!session) return kNoRow;
  // car_rows is session-major, with cars.size() rows per session, as compute pushes them. Example:
  // with 3 cars, session 1 and car 2 give index 5.
  return car_rows[*session * cars.size() + car];
}

SessionValues SessionValues::compute(const sdk::SessionInfo& info, std::optional<uint64_t> car_slots) {
  SessionValues v;
  fill_session_part(v.frame, info);
  const sdk::DriverInfo& di = info.DriverInfo;
  // A negative DriverCarIdx leaves driver_car_idx absent.
  if (di.DriverCarIdx >= 0) v.driver_car_idx = static_cast<uint32_t>(di.DriverCarIdx);
  // The session info's shift-light RPMs pass the same checks as the channel values, and
  // fill_player falls back on them.
  v.shift_lights = shift_lights_valid(
      ShiftLights{di.DriverCarSLFirstRPM, di.DriverCarSLShiftRPM, di.DriverCarSLLastRPM, di.DriverCarSLBlinkRPM});
  v.pit_speed_limit = info.WeekendInfo.pit_speed_limit_mps();

  std::vector<const sdk::Driver*> drivers;
  // Without a known slot count no car entries and no rows are built, though the sessions are still
  // listed.
  if (car_slots) {
    for (const sdk::Driver& d : di.Drivers) {
      // Negative indices, spectators and indices past the per-car arrays are skipped. drivers and
      // cars grow together, so they always have the same length.
      if (d.CarIdx < 0 || d.IsSpectator != 0 || static_cast<uint64_t>(d.CarIdx) >= *car_slots) continue;
      drivers.push_back(&d);
      v.cars.push_back(car_entry_from_driver(d));
    }
  }
  for (const sdk::Session& s : info.SessionInfo.Sessions) {
    v.sessions.push_back(session_part(s));
    // Each kept driver gets one row per session, and a missing result row gives the defaults.
    for (const sdk::Driver* d : drivers) v.car_rows.push_back(car_row_values(row_of(s, d->CarIdx)));
  }
  return v;
}

}  // namespace revaz::sim
