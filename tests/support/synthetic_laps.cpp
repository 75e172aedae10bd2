#include "support/synthetic_laps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace revaz::test {

namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();
constexpr double kApexHalfWidth = 0.9;  // the flat bottom runs from apex - 0.9 to apex + 0.9
// Brake ramps of 0.25 per metre whose foot lies half a metre outside the planted metre: with
// frames up to 1.5 m apart the per-metre brake is >= 0.125 at the brake start and <= 0.042 on the
// metre before, and <= 0.042 at the release and >= 0.125 on the metre before.
constexpr double kBrakeSlope = 0.25;
// Throttle back on at 1.5 per metre from half a metre before the planted point: >= 0.5 there and
// below it on the metre before, with frames up to 0.8 m apart.
constexpr double kThrottleSlope = 1.5;
constexpr double kLiftThrottle = 0.3;
constexpr double kPartThrottle = 0.4;
constexpr double kQuietMargin = 10.0;  // m around a corner without noise
constexpr double kGridStep = 1.0 / 16.0;  // m between the points of the time integration
constexpr int64_t kHz = 60;

double lerp(double d, double d0, double v0, double d1, double v1) { return v0 + (v1 - v0) * (d - d0) / (d1 - d0); }

double clamp01(double x, double hi = 1.0) { return x < 0.0 ? 0.0 : (x > hi ? hi : x); }

double throttle_ramp(double d, double on) { return clamp01(kThrottleSlope * (d - (on - 0.5))); }

// One lap's plan: the track with the lap's changes applied.
class LapProfile {
 public:
  LapProfile(const Track& track, const LapPlan* plan) : length_(track.length), cruise_(track.cruise_speed) {
    braking_ = track.braking;
    lifts_ = track.lifts;
    if (plan == nullptr) return;
    for (const CornerChange& c : plan->changes) {
      if (c.corner >= braking_.size()) throw std::invalid_argument("a lap changes a corner the track does not have");
      BrakingCorner& b = braking_[c.corner];
      b.brake_start += c.brake_shift;
      b.min_speed += c.min_speed_change;
      b.throttle_on += c.throttle_shift;
    }
  }

  const std::vector<BrakingCorner>& braking() const { return braking_; }
  const std::vector<LiftCorner>& lifts() const { return lifts_; }

  double speed(double d) const {
    double v = cruise_;
    for (const BrakingCorner& c : braking_) v = std::min(v, braking_speed(c, d));
    for (const LiftCorner& l : lifts_) v = std::min(v, lift_speed(l, d));
    return v;
  }

  double brake(double d) const {
    double b = 0.0;
    for (const BrakingCorner& c : braking_) {
      const double up = kBrakeSlope * (d - (c.brake_start - 0.5));
      const double down = kBrakeSlope * ((c.release() - 0.5) - d);
      b = std::max(b, clamp01(std::min(up, down), c.brake_peak));
    }
    return b;
  }

  double throttle(double d) const {
    double t = 1.0;
    for (const BrakingCorner& c : braking_) t = std::min(t, braking_throttle(c, d));
    for (const LiftCorner& l : lifts_) t = std::min(t, lift_throttle(l, d));
    return t;
  }

  // No corner and not the line within kQuietMargin: the profile is at cruise speed and full
  // throttle here. (The first frame of a lap also sets the pace before it.)
  bool quiet(double d) const {
    if (d < kQuietMargin || d > length_ - kQuietMargin) return false;
    for (const BrakingCorner& c : braking_) {
      const double from = c.brake_start - 3.0;
      const double to =
          c.part_throttle_to_line ? kUnbounded : std::max(c.apex + kApexHalfWidth + c.exit_length, c.throttle_on + 1.0);
      if (d > from - kQuietMargin && d < to + kQuietMargin) return false;
    }
    for (const LiftCorner& l : lifts_) {
      const double from = l.apex - kApexHalfWidth - l.fall_length;
      const double to = std::max(l.apex + kApexHalfWidth + l.recovery_length, l.apex + kLiftThrottleBack + 1.0);
      if (d > from - kQuietMargin && d < to + kQuietMargin) return false;
    }
    return true;
  }

  double length() const { return length_; }

 private:
  double braking_speed(const BrakingCorner& c, double d) const {
    const double bottom_from = c.apex - kApexHalfWidth;
    const double bottom_to = c.apex + kApexHalfWidth;
    const double back = bottom_to + c.exit_length;
    if (d <= c.brake_start) return kUnbounded;
    if (d < bottom_from) return lerp(d, c.brake_start, cruise_, bottom_from, c.min_speed);
    if (d <= bottom_to) return c.min_speed;
    if (d < back) return lerp(d, bottom_to, c.min_speed, back, cruise_);
    return kUnbounded;
  }

  double lift_speed(const LiftCorner& l, double d) const {
    const double bottom_from = l.apex - kApexHalfWidth;
    const double bottom_to = l.apex + kApexHalfWidth;
    const double fall = bottom_from - l.fall_length;
    const double back = bottom_to + l.recovery_length;
    const double bottom = cruise_ - l.depth;
    if (d <= fall) return kUnbounded;
    if (d < bottom_from) return lerp(d, fall, cruise_, bottom_from, bottom);
    if (d <= bottom_to) return bottom;
    if (d < back) return lerp(d, bottom_to, bottom, back, cruise_);
    return kUnbounded;
  }

  static double braking_throttle(const BrakingCorner& c, double d) {
    // Off the throttle over the two metres before the brake.
    if (d < c.brake_start - 3.0) return 1.0;
    if (d < c.brake_start - 1.0) return 1.0 - (d - (c.brake_start - 3.0)) / 2.0;
    if (c.part_throttle_to_line) return d >= c.apex + kApexHalfWidth ? kPartThrottle : 0.0;
    return throttle_ramp(d, c.throttle_on);
  }

  static double lift_throttle(const LiftCorner& l, double d) {
    const double fall = l.apex - kApexHalfWidth - l.fall_length;
    if (d < fall) return 1.0;
    if (d < fall + 2.0) return 1.0 - (1.0 - kLiftThrottle) * (d - fall) / 2.0;
    return std::max(kLiftThrottle, throttle_ramp(d, l.apex + kLiftThrottleBack));
  }

  double length_;
  double cruise_;
  std::vector<BrakingCorner> braking_;
  std::vector<LiftCorner> lifts_;
};

// Elapsed time along one lap from the line, integrated on a fine grid (trapezoids of 1/speed).
class TimeTable {
 public:
  explicit TimeTable(const LapProfile& profile) {
    const double length = profile.length();
    const auto cells = static_cast<size_t>(std::ceil(length / kGridStep));
    position_.resize(cells + 1);
    time_.resize(cells + 1);
    double previous_pace = 1.0 / profile.speed(0.0);
    for (size_t g = 1; g <= cells; ++g) {
      position_[g] = std::min(static_cast<double>(g) * kGridStep, length);
      const double pace = 1.0 / profile.speed(position_[g]);
      time_[g] = time_[g - 1] + (position_[g] - position_[g - 1]) * 0.5 * (previous_pace + pace);
      previous_pace = pace;
    }
  }

  double lap_time() const { return time_.back(); }

  // Elapsed time at a distance of the lap.
  double time_at(double d) const {
    const auto g = std::min(static_cast<size_t>(d / kGridStep), position_.size() - 2);
    return lerp(d, position_[g], time_[g], position_[g + 1], time_[g + 1]);
  }

  // Distance at an elapsed time below the lap time; `cursor` carries the grid cell from one call
  // to the next (times only grow within a lap).
  double distance_at(double elapsed, size_t& cursor) const {
    while (cursor + 2 < time_.size() && time_[cursor + 1] <= elapsed) ++cursor;
    return lerp(elapsed, time_[cursor], position_[cursor], time_[cursor + 1], position_[cursor + 1]);
  }

 private:
  std::vector<double> position_ = {0.0};
  std::vector<double> time_ = {0.0};
};

// Session time of a 60 Hz tick: whole seconds added exactly, then the fraction, so two ticks a
// whole number of seconds apart differ by exactly that many seconds within one binade.
double tick_time(double start, int64_t tick) {
  return (start + static_cast<double>(tick / kHz)) + static_cast<double>(tick % kHz) / static_cast<double>(kHz);
}

}  // namespace

SyntheticLaps generate_laps(const SessionPlan& plan) {
  const Track& track = plan.track;
  if (!(track.length >= 100.0f)) throw std::invalid_argument("a track needs a length of at least 100 m");
  const double length = track.length;
  const size_t whole_metres = static_cast<size_t>(std::floor(length));
  const double last_before_line = std::nextafter(length, 0.0);
  SeededUniform noise(plan.seed);
  SyntheticLaps out;

  int64_t tick = 0;
  int32_t incidents = 0;
  std::optional<float> shown_lap_time;  // the simulator's last-lap time
  std::optional<float> pending_lap_time;
  double pending_from = 0.0;  // session time at which pending_lap_time shows
  double lap_begin = plan.start_time;  // session time at the line (the first lap: at its start distance)
  std::optional<float> previous_lap_time;

  // The planned laps, then the closing lap.
  for (size_t i = 0; i <= plan.laps.size(); ++i) {
    const bool closing = i == plan.laps.size();
    const LapPlan* lap_plan = closing ? nullptr : &plan.laps[i];
    const LapProfile profile(track, lap_plan);
    const TimeTable table(profile);
    const int32_t lap_number = plan.first_lap + static_cast<int32_t>(i);
    const double offset = i == 0 ? table.time_at(plan.start_distance) : 0.0;
    const double lap_end = closing ? lap_begin + plan.closing_seconds : lap_begin + (table.lap_time() - offset);
    const int64_t hole_ticks =
        lap_plan && lap_plan->hole ? static_cast<int64_t>(lap_plan->hole->seconds * kHz + 0.5) : 1;
    bool hole_done = !(lap_plan && lap_plan->hole);
    bool incident_done = !(lap_plan && lap_plan->incident_at);

    LapTruth truth;
    truth.lap = lap_number;
    size_t cursor = 0;
    bool first = true;
    for (double t = tick_time(plan.start_time, tick); t < lap_end; t = tick_time(plan.start_time, tick)) {
      const double elapsed = t - lap_begin + offset;
      // Rounding may carry the last frame of a lap a hair past the line.
      const double d = std::min(table.distance_at(elapsed, cursor), last_before_line);
      if (pending_lap_time && t >= pending_from) {
        shown_lap_time = pending_lap_time;
        pending_lap_time.reset();
      }
      if (!incident_done && d >= *lap_plan->incident_at) {
        incident_done = true;
        ++incidents;
      }

      // Drawn on every frame, used on the straights only.
      const double speed_noise = noise.next() * plan.speed_noise;
      const double throttle_noise = noise.next() * plan.throttle_noise;
      const bool quiet = profile.quiet(d);
      const double speed = profile.speed(d) - (quiet ? speed_noise : 0.0);

      sim::SimFrame frame;
      frame.session_time = t;
      frame.tick = static_cast<uint32_t>(tick);
      frame.track_length_m = track.length;
      frame.player_car_idx = 0;
      sim::PlayerTelemetry& p = frame.player.emplace();
      p.lap = lap_number;
      p.laps_completed = lap_number - 1;
      p.lap_dist = static_cast<float>(d);
      p.lap_dist_pct = static_cast<float>(d / length);
      p.lap_current_time = static_cast<float>(elapsed);
      p.lap_last_time = shown_lap_time;
      p.speed = static_cast<float>(speed);
      p.brake = static_cast<float>(profile.brake(d));
      p.throttle = static_cast<float>(profile.throttle(d) - (quiet ? throttle_noise : 0.0));
      p.gear = std::min(6, 1 + static_cast<int32_t>(p.speed / 12.0f));
      p.on_track = true;
      p.on_pit_road = lap_plan && lap_plan->pit_from && d >= *lap_plan->pit_from && d <= lap_plan->pit_to;
      p.my_incidents = incidents;
      p.team_incidents = incidents;
      out.frames.push_back(std::move(frame));

      if (first) truth.first_frame_time = t;
      truth.last_frame_time = t;
      first = false;
      if (!hole_done && d >= lap_plan->hole->at) {
        hole_done = true;
        tick += hole_ticks;
      } else {
        ++tick;
      }
    }
    if (closing) break;

    truth.lap_time = table.lap_time() - offset;
    truth.braking = profile.braking();
    truth.lifts = profile.lifts();
    truth.time_at_metre.resize(whole_metres);
    for (size_t m = 0; m < whole_metres; ++m) {
      truth.time_at_metre[m] = static_cast<float>(table.time_at(static_cast<double>(m)));
    }
    const bool long_hole = lap_plan->hole && hole_ticks > kHz;
    truth.valid = (i > 0 || plan.start_distance < 30.0) && !lap_plan->pit_from && !lap_plan->incident_at && !long_hole;
    const auto lap_time = static_cast<float>(truth.lap_time);
    const bool shown_at_line = plan.lap_time_delay == 0.0 && lap_time != previous_lap_time;
    truth.recorded_lap_time = i > 0 || shown_at_line
                                  ? lap_time
                                  : static_cast<float>(truth.last_frame_time - truth.first_frame_time);
    out.laps.push_back(std::move(truth));

    previous_lap_time = lap_time;
    pending_lap_time = lap_time;
    pending_from = lap_end + plan.lap_time_delay;
    lap_begin = lap_end;
  }
  return out;
}

}  // namespace revaz::test
