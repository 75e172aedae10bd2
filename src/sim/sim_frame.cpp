/*
 * Builds a SimFrame that carries every field of another frame except its car list. Fields are
 * copied one by one into a default-constructed frame, so `cars` keeps its empty default; a field
 * added to SimFrame gets its default in the copy until it is copied here too.
 */
#include "sim/sim_frame.h"

namespace revaz::sim {

SimFrame copy_without_cars(const SimFrame& frame) {
  SimFrame out;
  out.session_time_remaining = frame.session_time_remaining;
  out.session_time_limit = frame.session_time_limit;
  out.user_id = frame.user_id;
  out.session_id = frame.session_id;
  out.subsession_id = frame.subsession_id;
  // Vectors such as the results, car classes, sector starts and camera groups are copied element
  // by element, so the copy shares no storage with the source.
  out.results = frame.results;
  out.season_id = frame.season_id;
  out.season_year = frame.season_year;
  out.season_quarter = frame.season_quarter;
  out.race_week = frame.race_week;
  out.player_irating = frame.player_irating;
  out.official_no_ai = frame.official_no_ai;
  out.session_kind = frame.session_kind;
  out.track_category = frame.track_category;
  out.track_name = frame.track_name;
  out.track_display_name = frame.track_display_name;
  out.track_config_name = frame.track_config_name;
  out.track_id = frame.track_id;
  out.car_classes = frame.car_classes;
  out.sector_starts = frame.sector_starts;
  out.camera_groups = frame.camera_groups;
  out.track_length_m = frame.track_length_m;
  out.session_laps = frame.session_laps;
  out.laps_remaining = frame.laps_remaining;
  out.time_of_day = frame.time_of_day;
  out.incident_limit = frame.incident_limit;
  out.caution_flags = frame.caution_flags;
  out.track_temp = frame.track_temp;
  out.air_temp = frame.air_temp;
  out.wind_speed = frame.wind_speed;
  out.wind_dir = frame.wind_dir;
  out.track_wetness = frame.track_wetness;
  out.relative_humidity = frame.relative_humidity;
  out.precipitation = frame.precipitation;
  out.rubber_state = frame.rubber_state;
  out.session_num = frame.session_num;
  out.session_flags = frame.session_flags;
  out.is_warmup = frame.is_warmup;
  out.is_lone_qualify = frame.is_lone_qualify;
  out.session_phase = frame.session_phase;
  out.session_state = frame.session_state;
  // These indices stay set in the copy with no car list to look them up in, so consumers of the
  // copy must not use them to find entries in `cars`.
  out.player_car_idx = frame.player_car_idx;
  out.focus_car_idx = frame.focus_car_idx;
  out.player_car = frame.player_car;
  out.camera_state = frame.camera_state;
  // The player telemetry is copied whole, with its tyres, lap deltas and pit service.
  out.player = frame.player;
  out.system = frame.system;
  out.session_time = frame.session_time;
  out.tick = frame.tick;
  out.is_replay = frame.is_replay;
  out.garage_visible = frame.garage_visible;
  return out;
}

}  // namespace revaz::sim
