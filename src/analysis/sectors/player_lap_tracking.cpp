// The player's half of the sector processor: lap cleanliness, the player's own sector crossings
// and marks from the player's telemetry, lap rotation at the start/finish line, the lap trace fed
// frame by frame, and the bests hook after every valid lap.
#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/sectors/sector_processor.h"

namespace revaz::analysis {

namespace {

constexpr float kMaxDistanceDisagreement = 30.0f;  // m between lap_dist and lap_dist_pct x length
// m the lap fraction may read below 0: the simulator moves the lap number a moment before the
// fraction wraps, so the first frame of a lap can read -0.0002. The car is at the line, not lost;
// the crossing is still placed where the fraction passes 0.
constexpr float kLineSlack = 30.0f;
// s a lap's trace and its sector times may disagree at any sector line and still be one drive.
constexpr double kTraceMarksTolerance = 0.05;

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
  clear_current_marks();
  current_lap_.reset();
  pending_trace_.reset();
  reset_lap_state();
}

void SectorProcessor::clear_current_marks() {
  current_marks_.assign(current_marks_.size(), std::nullopt);
  current_marks_lap_.reset();
}

void SectorProcessor::stamp_current_marks(const sim::PlayerTelemetry& p, float length) {
  if (!(p.lap_dist_pct >= 0.5f)) return;
  if (!current_marks_lap_) current_marks_lap_ = MarksLap{p.lap, length};
  // Measured again on every frame of the second half: the frame nearest the line measures best.
  const double measured = static_cast<double>(p.lap_dist) / static_cast<double>(p.lap_dist_pct);
  if (std::isfinite(measured) && measured > 0.0) current_marks_lap_->metres_per_lap = measured;
}

void SectorProcessor::update_player_lap(const sim::SimFrame& f, std::optional<float> length) {
  const bool valid_sample =
      f.player && std::isfinite(f.player->lap_dist_pct) && f.player->on_track && !f.player->in_garage &&
      f.player->lap >= 0 && f.player->lap_dist_pct < 1.0f &&
      (f.player->lap_dist_pct >= 0.0f || (length && f.player->lap_dist_pct * *length >= -kLineSlack));
  if (!valid_sample) {
    drop_player_lap();
    return;
  }
  const sim::PlayerTelemetry& p = *f.player;
  const double frame_interval =
      player_crossing_.previous ? f.session_time - player_crossing_.previous->session_time : 0.0;
  const CrossingSample sample{f.session_time, static_cast<double>(p.lap_dist_pct), p.lap, p.on_pit_road};
  detect_sector_crossings(player_crossing_, sample, sector_starts_, length, outcome_);
  if (outcome_.reset) {
    bests_.lap_clean = false;
    bests_.previous_lap_clean = false;
    // A reset within the same lap keeps the marks already set in it.
    if (!(current_lap_ && *current_lap_ == p.lap)) clear_current_marks();
    reset_lap_state();
    current_lap_ = p.lap;
  } else if (!current_lap_) {
    current_lap_ = p.lap;
  }
  for (const SectorCrossing& crossing : outcome_.crossings) record_player_crossing(f, crossing);
  if (!length) return;
  stamp_current_marks(p, *length);
  if (pending_trace_) {
    // The lap's marks rotated after its trace came back: now they go together. Marks of another
    // lap mean its own were lost.
    if (previous_marks_lap_ && previous_marks_lap_->lap == pending_trace_->lap) {
      offer_lap_trace(*pending_trace_, *length, frame_interval);
      pending_trace_.reset();
    } else if (!(current_marks_lap_ && current_marks_lap_->lap == pending_trace_->lap)) {
      pending_trace_.reset();
    }
  }
  feed_lap_trace(f, *length, frame_interval);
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
    previous_marks_lap_ = current_marks_lap_;
    clear_current_marks();
    if (current_lap_ && *current_lap_ < std::numeric_limits<int32_t>::max()) ++*current_lap_;
  }
}

void SectorProcessor::feed_lap_trace(const sim::SimFrame& f, float length, double frame_interval) {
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
  // Sector times and a trace of two different laps must never be paired into one best lap, so
  // they are paired by the simulator's lap number, which the processor's own count of line
  // crossings can drift from. The simulator may count the new lap a frame before the car crosses
  // the line; then the trace comes back while its marks are still the current ones, and waits for
  // them to rotate. A trace whose marks are gone is not used.
  if (previous_marks_lap_ && previous_marks_lap_->lap == trace->lap) {
    offer_lap_trace(*trace, length, frame_interval);
  } else if (current_marks_lap_ && current_marks_lap_->lap == trace->lap) {
    pending_trace_ = std::move(*trace);
  }
}

void SectorProcessor::offer_lap_trace(const LapTrace& trace, float length, double frame_interval) {
  // A last check that the trace and the times are one drive, as no count can drift from it. A lap
  // the recorder could not time line to line is timed from its own frames, short by up to a frame
  // interval at the line.
  const std::optional<std::vector<double>> sectors = lap_sector_times(previous_marks_);
  const double lap_tolerance = kTraceMarksTolerance + std::max(frame_interval, 0.0);
  if (sectors && !trace_matches_sector_times(trace.time, trace.lap_time, *sectors, sector_starts_,
                                             previous_marks_lap_->metres_per_lap, kTraceMarksTolerance,
                                             lap_tolerance)) {
    bests_.previous_lap_clean = false;  // this lap is not offered again
    return;
  }
  update_bests_after_lap(bests_, trace, previous_marks_);
  for (size_t i = 0; i < sector_starts_.size(); ++i) {
    const std::optional<PersonalBest>& pb = personal_bests_[i];
    if (!pb || pb->lap != previous_lap_) continue;
    const SectorBounds b = sector_bounds(sector_starts_, i, length);
    pb_traces_[i] = trace_sector_time(trace.time, b.start, b.end, pb->time);
  }
}

}  // namespace revaz::analysis
