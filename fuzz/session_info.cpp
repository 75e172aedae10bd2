// Any text handed to parse_session_info gives a session or one Yaml error, without crashing,
// hanging or allocating without bound; the derived values work on whatever parsed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sdk/session/session_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = revaz::sdk::parse_session_info(text);
  if (!parsed) {
    if (parsed.error().kind != revaz::sdk::SdkError::Kind::Yaml) std::abort();
    return 0;
  }
  const auto& info = *parsed;
  (void)info.WeekendInfo.track_length_m();
  (void)info.WeekendInfo.pit_speed_limit_mps();
  (void)info.WeekendInfo.is_replay();
  for (const auto& d : info.DriverInfo.Drivers) {
    (void)d.flair_name();
    if (info.DriverInfo.driver_by_car_idx(d.CarIdx) == nullptr) std::abort();
    if (d.CarClassColor && *d.CarClassColor > 0xFFFFFF) std::abort();
    if (d.LicColor && *d.LicColor > 0xFFFFFF) std::abort();
  }
  if (info.WeekendInfo.WeekendOptions.IncidentLimit && *info.WeekendInfo.WeekendOptions.IncidentLimit < 0) std::abort();
  return 0;
}
