/*
 * Drives the sector timing frame by frame. Each update first checks whether the frame still
 * belongs to the same session, track, car and split layout. If not, it resets all per-session
 * state and reloads the stored bests. It then times every car of the car table into the shared
 * results and passes the frame to the player's lap handling. The results sit behind a mutex:
 * time_cars and reset_session write them under it, and results_snapshot copies them under it.
 */
#include "analysis/sectors/sector_processor.h"

#include <cmath>
#include <vector>

namespace revaz::analysis {

SectorProcessor::SectorProcessor(std::optional<std::string> data_folder, WarningSink warn)
    : results_(std::make_shared<SharedSectorResults>()) {
  // Slots are unique and below kCarSlots, so with this capacity the pushes in time_cars never
  // reallocate.
  used_slots_.reserve(kCarSlots);
  bests_.data_folder = std::move(data_folder);
  bests_.warn = std::move(warn);
}

SectorResults SectorProcessor::results_snapshot() const {
  std::lock_guard lock(results_->mutex);
  return results_->results;
}

bool SectorProcessor::session_changed(const sim::SimFrame& f, std::optional<float> length) {
  bool changed = false;
  if (instance_) {
    const SessionInstance& i = *instance_;
    // A tick or session time that goes backwards counts as a new session.
    changed = f.session_num != i.session_num || f.player_car_idx != i.player_car_idx || f.is_replay != i.is_replay ||
              f.tick < i.tick || i.session_time > f.session_time;
  }
  // Stored on every frame, changed or not, so the next comparison is against this frame.
  instance_ = SessionInstance{f.player_car_idx, f.session_num, f.tick, f.is_replay, f.session_time};
  if (changed) return true;

  // Bests key: a frame counts as another combination only when it actually gives a key (a car
  // path or track name that can never be a key must not reset the session on every frame).
  const std::optional<BestsKey>& stored_key = bests_.session_key;
  if (f.player_car) {
    // With a player car, only a frame that gives a key but not the stored one resets, and a frame
    // giving no key keeps the session. Without a player car, a stored key means the combination
    // changed.
    if (gives_bests_key(f) && !(stored_key && gives_bests_key(f, *stored_key))) return true;
  } else if (stored_key) {
    return true;
  }

  // The first frame has no identity yet, so it always counts as a change.
  if (!track_identity_) return true;
  const TrackIdentity& t = *track_identity_;
  if (t.track_id != f.track_id || t.track_config_name != f.track_config_name) return true;
  if (t.track_length.has_value() != length.has_value()) return true;
  // Lengths are compared exactly, so any change in the announced length resets.
  if (length && !(*t.track_length == *length)) return true;
  if (t.has_player_car != f.player_car.has_value()) return true;
  if (f.player_car && t.car_id != f.player_car->car_id) return true;
  // An unacceptable list counts as empty.
  const std::span<const float> starts =
      valid_sector_starts(f.sector_starts) ? std::span<const float>(f.sector_starts) : std::span<const float>();
  return !same_floats(starts, sector_starts_);
}

void SectorProcessor::update(const sim::SimFrame& f) {
  const std::optional<float> length = valid_track_length(f);
  if (session_changed(f, length)) {
    // Stored before reset_session so that the next frame compares against it.
    track_identity_ = TrackIdentity{f.track_config_name, length, f.track_id, f.player_car.has_value(),
                                    f.player_car ? f.player_car->car_id : 0};
    reset_session(f);
  }
  // Without valid starts the reset left an empty layout, so every frame is skipped until the
  // session changes.
  if (sector_starts_.empty()) return;  // nothing can be timed in this session
  if (!std::isfinite(f.session_time)) {
    // A non-finite session time resets everything, on each such frame.
    reset_session(f);
    return;
  }
  update_lap_cleanliness(f);
  if (f.player) live_delta_.update(f, *f.player);
  time_cars(f, length);
  update_player_lap(f, length);
}

void SectorProcessor::time_cars(const sim::SimFrame& f, std::optional<float> length) {
  const uint64_t n = sector_starts_.size();
  // Slots not marked here are released after the loop.
  std::array<bool, kCarSlots> seen{};
  // Held for the whole pass, so a snapshot never sees half a frame.
  std::lock_guard lock(results_->mutex);
  SectorResults& results = results_->results;
  results.session_time = f.session_time;
  results.tick = f.tick;
  for (const sim::CarEntry& car : f.cars) {
    const float pct = car.lap_dist_pct;
    // Pace cars, cars out of the world, NaN or out-of-range lap fractions and negative laps are
    // skipped, and their slots count as unseen.
    if (car.car_idx >= kCarSlots || car.is_pace_car || !car.in_world() || !std::isfinite(pct) || pct < 0.0f ||
        !(pct < 1.0f) || car.lap < 0) {
      continue;
    }
    const uint32_t slot = car.car_idx;
    seen[slot] = true;
    if (!slot_in_use_[slot]) {
      slot_in_use_[slot] = true;
      used_slots_.push_back(slot);
    }
    const CrossingSample sample{f.session_time, static_cast<double>(pct), car.lap, car.on_pit_road};
    detect_sector_crossings(crossing_states_[slot], sample, sector_starts_, length, outcome_);
    // A rejected step also clears that car's marks; its bests stay.
    if (outcome_.reset && slot < results.rows.size()) clear_sector_marks(results.rows[slot]);
    const bool is_player = f.player_car_idx && *f.player_car_idx == slot;
    for (const SectorCrossing& crossing : outcome_.crossings) {
      const uint64_t u = (crossing.sector + n - 1) % n;
      // Updated before the best is read, so the session best passed on includes this time.
      if (crossing.sector_time) update_sector_best(u, *crossing.sector_time, &car, is_player);
      const std::optional<double> best = sector_bests_[u] ? std::optional<double>(sector_bests_[u]->time) : std::nullopt;
      update_sector_focus(results.rows, slot, n, crossing.sector, crossing.sector_time, best);
    }
  }
  // A slot already reset and cleared stays so until a car fills it again: only the slots used
  // since are visited.
  std::erase_if(used_slots_, [&](uint32_t slot) {
    // A car missing for a single frame loses its crossing state, so its next sample only sets a
    // new base.
    if (seen[slot]) return false;
    slot_in_use_[slot] = false;
    crossing_states_[slot] = CrossingState{};
    if (slot < results.rows.size()) clear_sector_marks(results.rows[slot]);
    return true;
  });
}

void SectorProcessor::update_sector_best(size_t u, double time, const sim::CarEntry* car, bool is_player) {
  std::optional<SectorBest>& best = sector_bests_[u];
  // Only a strictly lower time replaces the best; a tie keeps the earlier holder.
  if (best && !(time < best->time)) return;
  best = SectorBest{time, car != nullptr ? std::optional<sim::CarEntry>(*car) : std::nullopt, is_player};
}

void SectorProcessor::reset_session(const sim::SimFrame& f) {
  {
    // In its own scope so that the lock is released before the rest of the reset.
    std::lock_guard lock(results_->mutex);
    results_->results.rows.clear();
  }
  if (valid_sector_starts(f.sector_starts)) {
    sector_starts_ = f.sector_starts;
  } else {
    sector_starts_.clear();
  }
  const size_t n = sector_starts_.size();
  crossing_states_.fill(CrossingState{});
  slot_in_use_.fill(false);
  used_slots_.clear();
  player_crossing_ = CrossingState{};
  current_lap_.reset();
  previous_lap_.reset();
  current_marks_lap_.reset();
  previous_marks_lap_.reset();
  // Every per-sector vector is sized to the new n, so later indexing by sector stays in range.
  current_marks_.assign(n, std::nullopt);
  previous_marks_.assign(n, std::nullopt);
  personal_bests_.assign(n, std::nullopt);
  pb_traces_.assign(n, std::nullopt);
  sector_bests_.assign(n, std::nullopt);
  pending_trace_.reset();
  reset_lap_state();
  // Runs after sector_starts_ holds the new layout, which it is given.
  load_session_bests(bests_, f, sector_starts_);
  live_delta_.reset(sector_starts_);
}

void SectorProcessor::reset_lap_state() {
  recorder_.reset();
  trace_frame_.reset();
  trace_lap_.reset();
  trace_overflow_ = false;
  trace_frames_ = 0;
}

}  // namespace revaz::analysis
