/*
 * Checks bests records and their keys against the limits the header states, merges laps and
 * records into a record, and builds a record key from a simulator frame. Validation builds upward:
 * text checks make the key check, second checks make the lap check, and Bests::is_valid adds the
 * track-layout checks and requires each best sector to be no slower than the best lap's own
 * sector. The merge functions keep per-sector minima and the lap with the smaller total; they
 * validate nothing, so a caller validates a lap before merging it.
 */
#include "analysis/bests/bests_record.h"

#include <algorithm>
#include <cmath>
#include <string_view>


namespace revaz::analysis {

namespace {

// One day in seconds; every sector time and every lap sum must lie strictly below it.
constexpr double kMaxSeconds = 86400.0;

// No C0 control, DEL or C1 control character. The texts are UTF-8; a C1 character is C2 80 to
// C2 9F there.
bool free_of_controls(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // A C2 byte whose next byte is at most 9F is rejected, which covers the C1 range C2 80 to C2
    // 9F; a C2 as the last byte has no next byte and passes.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return false;
  }
  return true;
}

// Lengths are counted in bytes, not characters, against both min_bytes and kMaxBestsKeyBytes.
bool text_ok(std::string_view text, size_t min_bytes) {
  return text.size() >= min_bytes && text.size() <= kMaxBestsKeyBytes && free_of_controls(text);
}

bool key_texts_ok(std::string_view car_path, std::string_view track_name, std::string_view config) {
  return text_ok(car_path, 1) && text_ok(track_name, 1) && text_ok(config, 0);
}

bool seconds_ok(double s) { return std::isfinite(s) && s > 0.0 && s < kMaxSeconds; }

}  // namespace

void keep_smaller_sector_times(std::vector<double>& into, std::span<const double> other) {
  const size_t common = std::min(into.size(), other.size());
  for (size_t i = 0; i < common; ++i) {
    // A NaN in `into` is always replaced by other[i]; a NaN in `other` never wins the comparison,
    // so it never replaces a value.
    if (std::isnan(into[i]) || other[i] < into[i]) into[i] = other[i];
  }
}

bool BestsKey::is_valid() const { return key_texts_ok(carPath, trackName, config); }

double BestLap::total() const {
  double sum = 0.0;
  for (double s : sectors) sum += s;
  return sum;
}

bool BestLap::is_valid(size_t n, float trackM) const {
  if (sectors.size() != n) return false;
  for (double s : sectors) {
    if (!seconds_ok(s)) return false;
  }
  const double sum = total();
  if (!seconds_ok(sum)) return false;
  // The trace needs one time per whole metre, for example 1234 times for a trackM of 1234.7.
  const uint64_t points = whole_metres(trackM);
  if (points == 0 || timeS.size() != points) return false;
  float previous = 0.0f;
  for (size_t i = 0; i < timeS.size(); ++i) {
    const float t = timeS[i];
    if (!std::isfinite(t) || t < 0.0f) return false;
    if (i > 0 && !(t >= previous)) return false;
    previous = t;
  }
  const float last = timeS.back();
  // The one-second slack lets the last metre time run slightly past the sector sum: a sum of 90.9
  // s accepts a last time up to 91.9 s.
  return last > 0.0f && static_cast<double>(last) <= sum + 1.0;
}

bool Bests::is_valid() const {
  if (version != 1 || !key.is_valid()) return false;
  if (!valid_track_length(trackM) || !valid_sector_starts(sectorStarts)) return false;
  const size_t n = sectorStarts.size();
  if (!bestLap.is_valid(n, trackM) || bestSectors.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    // Written as !(<=) so a NaN best sector also fails; a best sector slower than the best lap's
    // own sector breaks the record.
    if (!seconds_ok(bestSectors[i]) || !(bestSectors[i] <= bestLap.sectors[i])) return false;
  }
  return true;
}

bool Bests::merge_lap(const BestLap& lap) {
  bool changed = false;
  const size_t common = std::min(bestSectors.size(), lap.sectors.size());
  for (size_t i = 0; i < common; ++i) {
    if (lap.sectors[i] < bestSectors[i]) {  // a NaN on either side changes nothing
      bestSectors[i] = lap.sectors[i];
      changed = true;
    }
  }
  // Laps are ranked by total(); on equal totals the current best lap is kept.
  if (lap.total() < bestLap.total()) {
    bestLap = lap;
    changed = true;
  }
  return changed;
}

void Bests::merge(const Bests& other) {
  // merge_lap also folds the other best lap's sector times into bestSectors, before the other
  // record's best sectors are folded in.
  merge_lap(other.bestLap);
  keep_smaller_sector_times(bestSectors, other.bestSectors);
}

bool gives_bests_key(const sim::SimFrame& frame) {
  return frame.player_car && key_texts_ok(frame.player_car->car_path, frame.track_name, frame.track_config_name);
}

bool gives_bests_key(const sim::SimFrame& frame, const BestsKey& key) {
  // Only compares: `key` is valid, so texts equal to it are valid as well.
  return frame.player_car && frame.player_car->car_path == key.carPath && frame.track_name == key.trackName &&
         frame.track_config_name == key.config;
}

std::optional<BestsKey> bests_key_from_frame(const sim::SimFrame& frame) {
  // Checked before copying: a frame without a key costs no strings.
  if (!gives_bests_key(frame)) return std::nullopt;
  return BestsKey{frame.player_car->car_path, frame.track_name, frame.track_config_name};
}

}  // namespace revaz::analysis
