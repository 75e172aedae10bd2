/*
 * Turns Unix seconds into a UTC date and time string with integer arithmetic only, passing the day
 * count through a civil-calendar conversion.
 */
#include "app/analyze/recording_date.h"

#include <fmt/format.h>

namespace revaz::app {

namespace {

struct CivilDate {
  int64_t year;
  unsigned month;
  unsigned day;
};

// The proleptic Gregorian date of a count of days since 1970-01-01 (days >= 0).
CivilDate civil_from_days(int64_t days) {
  // Shifts the epoch so each computed year starts on 1 March and any leap day comes last; 146097
  // is 400 × 365 + 97. Tracing days 0 gives era 4, day_of_era 135080, year_of_era 369, day_of_year
  // 306 and mp 10, which is 1970-01-01.
  days += 719468;
  const int64_t era = days / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

std::optional<std::string> format_recording_date(int64_t unix_seconds) {
  if (unix_seconds < 1 || unix_seconds > kLatestRecordingDate) return std::nullopt;
  // Example: 90061 s is day 1 and 3661 s into it, giving "1970-01-02 01:01 UTC".
  const int64_t days = unix_seconds / 86400;
  const int64_t of_day = unix_seconds % 86400;
  const CivilDate date = civil_from_days(days);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", date.year, date.month, date.day, of_day / 3600,
                     of_day % 3600 / 60);
}

}  // namespace revaz::app
