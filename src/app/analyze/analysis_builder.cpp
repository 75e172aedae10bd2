#include "app/analyze/analysis_builder.h"

#include <cmath>

#include "analysis/track_layout.h"

namespace revaz::app {

namespace {

constexpr double kMaxFrameGap = 0.5;     // s between usable frames within a lap
constexpr float kMaxBackwards = 5.0f;    // m the car may go back within a lap
// m a lap distance may pass the track length, or stay short of 0: the simulator moves the lap
// number on a moment before the distance wraps, so the first frame of a lap can read -0.2 m, and
// refusing it would break off a clean lap and spoil the next one.
constexpr float kEndSlack = 30.0f;

// The frame's track label: display name (or name), then the configuration when there is one.
std::string track_label_of(const sim::SimFrame& f) {
  std::string label = f.track_display_name.empty() ? f.track_name : f.track_display_name;
  if (!f.track_config_name.empty()) {
    label += " \u00b7 ";
    label += f.track_config_name;
  }
  return label;
}

// The side of a tyre nearer the car's centre line: right for the left wheels (LF, LR), left for
// the right ones.
constexpr bool left_wheel(size_t wheel) { return wheel == 0 || wheel == 2; }

}  // namespace

std::array<float, 3> wheel_average_temps(const TyreSums& sums, size_t wheel) {
  const auto count = static_cast<double>(sums.temp_counts[wheel]);
  return {static_cast<float>(sums.temps[wheel][0] / count), static_cast<float>(sums.temps[wheel][1] / count),
          static_cast<float>(sums.temps[wheel][2] / count)};
}

bool AnalysisBuilder::usable(const sim::SimFrame& f) const {
  if (!f.player) return false;
  const sim::PlayerTelemetry& p = *f.player;
  return p.on_track && !p.in_garage && std::isfinite(f.session_time) && std::isfinite(p.lap_dist) &&
         std::isfinite(p.speed) && std::isfinite(p.brake) && std::isfinite(p.throttle) && p.lap_dist >= -kEndSlack &&
         p.speed >= 0.0f && analysis::valid_track_length(f).has_value() && p.lap_dist <= *f.track_length_m + kEndSlack;
}

void AnalysisBuilder::interrupt() {
  if (segment_) {
    ++analysis_.unfinished_segments;
    carry_dirty_ = true;
    segment_.reset();
  }
  recorder_.reset();
  last_time_.reset();
}

void AnalysisBuilder::open_segment(const sim::SimFrame& f, bool dirty) {
  segment_ = Segment{f.player->lap, f.session_num, f.player->my_incidents, 0.0f, dirty};
  tyre_sums_ = TyreSums{};
}

bool AnalysisBuilder::push(const sim::SimFrame& f) {
  if (frames_seen_++ == 0) {
    analysis_.track_label = track_label_of(f);
    analysis_.car = f.player_car ? f.player_car->car_name : std::string();
    if (!analysis::valid_track_length(f).has_value()) return false;
  }
  if (!usable(f)) {
    interrupt();
    return true;
  }
  const sim::PlayerTelemetry& p = *f.player;
  const double t = f.session_time;
  const float d = p.lap_dist;
  const int64_t lap = p.lap;

  bool gap = false;
  if (last_time_ && *last_time_ > t) {
    interrupt();  // time ran backwards
  } else if (!segment_) {
    gap = last_time_ && t - *last_time_ > kMaxFrameGap;
  } else {
    const int64_t seg_lap = segment_->lap;
    const bool went_back = lap == seg_lap && segment_->prev_lap_dist > d + kMaxBackwards;
    if (f.session_num != segment_->session_num || went_back || (lap != seg_lap && lap != seg_lap + 1)) {
      interrupt();
    } else {
      gap = last_time_ && t - *last_time_ > kMaxFrameGap;
      // Checked before a lap change is handled: the frame that starts the next lap still counts
      // for the lap it closes.
      if (gap || p.my_incidents != segment_->incidents_at_start || p.on_pit_road) segment_->dirty = true;
    }
  }

  std::optional<analysis::LapTrace> trace = recorder_.push_frame(f);
  if (!segment_) {
    open_segment(f, gap || carry_dirty_);
  } else if (lap == int64_t{segment_->lap} + 1) {
    carry_dirty_ = false;
    if (!trace) {
      ++analysis_.unfinished_segments;
    } else {
      if (segment_->dirty || !std::isfinite(trace->lap_time) || !(trace->lap_time > 0.0f)) trace->valid = false;
      LapTyreRow row;
      row.session_num = segment_->session_num;
      for (size_t w = 0; w < row.wheels.size(); ++w) {
        if (tyre_sums_.temp_counts[w] != 0) row.wheels[w].temps = wheel_average_temps(tyre_sums_, w);
        if (tyre_sums_.pressure_counts[w] != 0) {
          row.wheels[w].pressure =
              static_cast<float>(tyre_sums_.pressure[w] / static_cast<double>(tyre_sums_.pressure_counts[w]));
        }
      }
      analysis_.laps.push_back(std::move(*trace));
      analysis_.tyre_rows.push_back(row);
    }
    open_segment(f, gap);
  }
  segment_->prev_lap_dist = d;
  last_time_ = t;
  add_tyre_samples(p);
  return true;
}

void AnalysisBuilder::add_tyre_samples(const sim::PlayerTelemetry& p) {
  for (size_t w = 0; w < p.tyres.size(); ++w) {
    const sim::TyreCorner& tyre = p.tyres[w];
    if (tyre.surface_temp) {
      const auto [l, m, r] = *tyre.surface_temp;
      if (std::isfinite(l) && std::isfinite(m) && std::isfinite(r)) {
        const float inner = left_wheel(w) ? r : l;
        const float outer = left_wheel(w) ? l : r;
        tyre_sums_.temps[w][0] += inner;
        tyre_sums_.temps[w][1] += m;
        tyre_sums_.temps[w][2] += outer;
        ++tyre_sums_.temp_counts[w];
      }
    }
    if (tyre.pressure && std::isfinite(*tyre.pressure) && *tyre.pressure > 0.0f) {
      tyre_sums_.pressure[w] += *tyre.pressure;
      ++tyre_sums_.pressure_counts[w];
    }
  }
}

Analysis AnalysisBuilder::finish() && {
  if (segment_) ++analysis_.unfinished_segments;
  segment_.reset();
  return std::move(analysis_);
}

}  // namespace revaz::app
