// Values derived from session-info texts: track length, replay flag, pit speed limit, flair and
// the driver of a car. They scan the record's texts in place and allocate nothing: the simulator
// adapter calls them for every frame.
#include <cmath>
#include <limits>

#include "platform/ascii_case.h"
#include "sdk/session/decimal_float.h"
#include "sdk/session/session_info.h"
#include "sdk/session/white_space.h"

namespace revaz::sdk {

using platform::equals_ignoring_ascii_case;

namespace {

constexpr float kMetresPerKilometre = 1000.0f;
constexpr float kKphToMps = 0.27777779f;  // the float nearest 1/3.6
constexpr float kMphToMps = 0.44704f;
constexpr float kMpsToMps = 1.0f;

// A token read as a number: a decimal number, or inf, infinity or nan in any case, signed or not.
std::optional<float> token_number(std::string_view token) {
  std::string_view word = token;
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (equals_ignoring_ascii_case(word, "inf") || equals_ignoring_ascii_case(word, "infinity")) {
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  if (equals_ignoring_ascii_case(word, "nan")) return std::numeric_limits<float>::quiet_NaN();
  return parse_decimal_float(token);
}

}  // namespace

std::optional<float> WeekendInfo::track_length_m() const {
  size_t pos = 0;
  const std::string_view first = next_token(TrackLength, pos);
  if (first.empty()) return std::nullopt;
  const auto km = token_number(first);
  if (!km) return std::nullopt;
  return *km * kMetresPerKilometre;
}

bool WeekendInfo::is_replay() const { return equals_ignoring_ascii_case(SimMode, "replay"); }

std::optional<float> WeekendInfo::pit_speed_limit_mps() const {
  if (!TrackPitSpeedLimit) return std::nullopt;
  size_t pos = 0;
  const std::string_view first = next_token(*TrackPitSpeedLimit, pos);
  if (first.empty()) return std::nullopt;
  const auto number = token_number(first);
  if (!number) return std::nullopt;
  const std::string_view unit = next_token(*TrackPitSpeedLimit, pos);
  float factor = 0.0f;
  if (unit == "kph" || unit == "km/h") factor = kKphToMps;
  else if (unit == "mph") factor = kMphToMps;
  else if (unit == "m/s") factor = kMpsToMps;
  else return std::nullopt;
  if (!std::isfinite(*number) || !(*number > 0.0f)) return std::nullopt;
  return *number * factor;
}

std::optional<std::string_view> Driver::flair_name() const {
  if (FlairName.empty() || FlairName == "-none-") return std::nullopt;
  return std::string_view(FlairName);
}

const Driver* DriverInfo::driver_by_car_idx(int32_t car_idx) const {
  for (const Driver& d : Drivers) {
    if (d.CarIdx == car_idx) return &d;
  }
  return nullptr;
}

}  // namespace revaz::sdk
