// The player's half of the sector processor: lap cleanliness, the player's own sector crossings
// and marks from the player's telemetry, lap rotation at the start/finish line, the lap trace fed
// frame by frame, and the bests hook after every valid lap.
#include <cmath>
#include <limits>

#include "analysis/sectors/sector_processor.h"

namespace revaz::analysis {

namespace {

constexpr float kMaxDistanceDisagreement = 30.0f;  // m between lap_dist and lap_dist_pct x length

}  // namespace

void SectorProcessor::update_lap_cleanliness(const sim::SimFrame& f) {
  if (!f.player) {
    bests_.lap_clean = false;
    bests_.previous_lap_clean = false;
    return;
  }
  const sim::PlayerTelemetry& p = *f.player;
  const bool still_clean = p.my_incidents == bests_.lap_start_incidents && !f.is_replay && !p.in_garage &&
                           p.on_track && !p.on_pit_road && p.my_incidents >= 0;
  bests_.lap_clean = bests_.lap_clean && still_clean;
}

void SectorProcessor::drop_player_lap() {
  bests_.lap_clean = false;
  bests_.previous_lap_clean = false;
  player_crossing_ = CrossingState{};
  current_marks_.assign(current_marks_.size(), std::nullopt);
  current_lap_.reset();
  pending_trace_.reset();
  reset_lap_state();
}

void SectorProcessor::update_player_lap(const sim::SimFrame& f, std::optional<float> length) {
  const bool valid_sample = f.player && std::isfinite(f.player->lap_dist_pct) && f.player->on_track &&
                            !f.player->in_garage && f.player->lap >= 0 && f.player->lap_dist_pct >= 0.0f &&
                            f.player->lap_dist_pct < 1.0f;
  if (!valid_sample) {
    drop_player_lap();
    return;
  }
  const sim::PlayerTelemetry& p = *f.player;
  const CrossingSample sample{f.session_time, static_cast<double>(p.lap_dist_pct), p.lap, p.on_pit_road};
  detect_sector_crossings(player_crossing_, sample, sector_starts_, length, outcome_);
  if (outcome_.reset) {
    bests_.lap_clean = false;
    bests_.previous_lap_clean = false;
    // A reset within the same lap keeps the marks already set in it.
    if (!(current_lap_ && *current_lap_ == p.lap)) current_marks_.assign(current_marks_.size(), std::nullopt);
    reset_lap_state();
    current_lap_ = p.lap;
  } else if (!current_lap_) {
    current_lap_ = p.lap;
  }
  for (const SectorCrossing& crossing : outcome_.crossings) record_player_crossing(f, crossing);
  if (pending_trace_ && length) {
    // The lap's marks rotated after its trace came back: now they go together.
    if (previous_lap_ == pending_trace_->lap) {
      offer_lap_trace(*pending_trace_, *length, true);
      pending_trace_.reset();
    } else if (current_lap_ != pending_trace_->lap) {
      pending_trace_.reset();
    }
  }
  if (length) feed_lap_trace(f, *length);
}

void SectorProcessor::record_player_crossing(const sim::SimFrame& f, const SectorCrossing& crossing) {
  const sim::PlayerTelemetry& p = *f.player;
  const uint64_t n = sector_starts_.size();
  const uint64_t u = (crossing.sector + n - 1) % n;
  if (crossing.sector_time) {
    const double t = *crossing.sector_time;
    // With a car table the player's own car-table crossing has already done this.
    if (f.cars.empty()) update_sector_best(u, t, nullptr, true);
    const std::optional<PersonalBest> pb = personal_bests_[u];
    const std::optional<double> session_best =
        sector_bests_[u] ? std::optional<double>(sector_bests_[u]->time) : std::nullopt;
    const uint8_t status = sector_status(t, session_best, pb ? std::optional<double>(pb->time) : std::nullopt);
    if (!pb || t < pb->time) {
      personal_bests_[u] = PersonalBest{t, current_lap_.value_or(0)};
      pb_traces_[u].reset();
    }
    current_marks_[u] = SectorMark{pb ? std::optional<double>(t - pb->time) : std::nullopt, t, status};
  }
  if (crossing.sector == 0) {
    bests_.previous_lap_clean = bests_.lap_clean;
    bests_.lap_clean = !f.is_replay && !p.on_pit_road && p.my_incidents >= 0;
    bests_.lap_start_incidents = p.my_incidents;
    previous_marks_ = current_marks_;
    previous_lap_ = current_lap_;
    current_marks_.assign(current_marks_.size(), std::nullopt);
    if (current_lap_ && *current_lap_ < std::numeric_limits<int32_t>::max()) ++*current_lap_;
  }
}

void SectorProcessor::feed_lap_trace(const sim::SimFrame& f, float length) {
  const sim::PlayerTelemetry& p = *f.player;
  if (!std::isfinite(p.lap_dist) || std::fabs(p.lap_dist - p.lap_dist_pct * length) > kMaxDistanceDisagreement) {
    reset_lap_state();
    return;
  }
  if (!std::isfinite(p.speed)) {
    reset_lap_state();
    return;
  }
  if (trace_lap_ != current_lap_) {
    trace_lap_ = current_lap_;
    trace_overflow_ = false;
    trace_frames_ = 1;
  } else if (trace_overflow_) {
    return;
  } else if (++trace_frames_ > kMaxTraceFrames) {
    recorder_.reset();
    trace_overflow_ = true;
    return;
  }
  // One owned copy per lap-state reset, without the car list; afterwards only what the recorder
  // reads of a frame is refreshed.
  if (!trace_frame_) trace_frame_ = sim::copy_without_cars(f);
  trace_frame_->session_time = f.session_time;
  trace_frame_->tick = f.tick;
  trace_frame_->player = p;
  trace_frame_->player->on_track = true;
  trace_frame_->player->in_garage = false;

  std::optional<LapTrace> trace = recorder_.push_frame(*trace_frame_);
  if (!trace || !trace->valid) return;
  // Sector times and a trace of two different laps must never be paired into one best lap. The
  // simulator may count the new lap a frame before the car crosses the line; then the trace comes
  // back while its marks are still the current ones, and waits for them to rotate.
  if (previous_lap_ == trace->lap) {
    offer_lap_trace(*trace, length, true);
  } else if (current_lap_ == trace->lap) {
    pending_trace_ = std::move(*trace);
  } else {
    offer_lap_trace(*trace, length, false);
  }
}

void SectorProcessor::offer_lap_trace(const LapTrace& trace, float length, bool with_marks) {
  if (with_marks) update_bests_after_lap(bests_, trace, previous_marks_);
  for (size_t i = 0; i < sector_starts_.size(); ++i) {
    const std::optional<PersonalBest>& pb = personal_bests_[i];
    if (!pb || pb->lap != trace.lap) continue;
    const SectorBounds b = sector_bounds(sector_starts_, i, length);
    pb_traces_[i] = trace_sector_time(trace.time, b.start, b.end, pb->time);
  }
}

}  // namespace revaz::analysis
