#include "analysis/laps/lap_trace_recorder.h"

namespace revaz::analysis {

namespace {

constexpr double kMaxSampleGap = 1.0;   // s
constexpr float kEndMargin = 30.0f;     // m at either end of the lap
// m a frame that already counts the next lap may still be short of the line: the simulator moves
// the lap number a moment before the lap fraction wraps.
constexpr float kLineSlack = 30.0f;

int8_t clamp_gear(int32_t gear) {
  if (gear < 0) return -1;
  return static_cast<int8_t>(gear > 9 ? 9 : gear);
}

}  // namespace

std::optional<LapTrace> LapTraceRecorder::push_frame(const sim::SimFrame& frame) {
  if (!frame.player || !frame.track_length_m) return std::nullopt;
  const sim::PlayerTelemetry& p = *frame.player;
  const float length = *frame.track_length_m;
  // A length that is not a number passes: such a lap is refused when it is finished.
  if (!p.on_track || length < kMinTrackLength || p.in_garage) {
    gap_ = true;
    last_point_.reset();  // where the car was meanwhile is unknown: no line passage across it
    return std::nullopt;
  }
  // Checked before the lap logic: a hole right at the line spoils the lap it closes.
  if (!samples_.empty() && frame.session_time - samples_.back().session_time > kMaxSampleGap) gap_ = true;

  const LapPoint here{frame.session_time, static_cast<double>(p.lap_dist_pct)};
  std::optional<LapTrace> finished;
  const int64_t lap = p.lap;
  if (lap_ && lap == *lap_) {
    pit_ = pit_ || p.on_pit_road;
    refine_opening(here, length);
  } else {
    const bool next_lap = lap_ && lap == int64_t{*lap_} + 1;
    // Only a step from the lap before into this one passes the line that opens it.
    std::optional<LinePassage> passage;
    if (next_lap && last_point_) passage = start_line_passage(*last_point_, here, kMaxSampleGap, length, kLineSlack);
    if (next_lap) finished = finish_lap(*lap_, length, closing_lap_time(passage, p.lap_last_time));
    start_lap(p.lap, p, passage);
  }
  incidents_ = p.my_incidents;
  previous_last_lap_time_ = p.lap_last_time;
  last_point_ = here;
  samples_.push_back({frame.session_time, p.lap_dist, p.speed, p.brake, p.throttle, clamp_gear(p.gear)});
  return finished;
}

void LapTraceRecorder::start_lap(int32_t lap, const sim::PlayerTelemetry& player, std::optional<LinePassage> opening) {
  lap_ = lap;
  samples_.clear();
  gap_ = false;
  incidents_at_start_ = player.my_incidents;
  pit_ = player.on_pit_road;
  opened_at_.reset();
  opening_ahead_ = false;
  if (opening) {
    opened_at_ = opening->moment;
    opening_ahead_ = !opening->between;
  }
}

void LapTraceRecorder::refine_opening(const LapPoint& here, float length) {
  if (!opening_ahead_) return;
  const std::optional<LinePassage> passage =
      last_point_ ? start_line_passage(*last_point_, here, kMaxSampleGap, length, kLineSlack) : std::nullopt;
  if (passage && !passage->between) return;  // still short of the line
  if (passage) opened_at_ = passage->moment;
  opening_ahead_ = false;
}

std::optional<float> LapTraceRecorder::closing_lap_time(std::optional<LinePassage> closing,
                                                        std::optional<float> last_lap_time) const {
  if (closing && opened_at_) {
    const double seconds = closing->moment - *opened_at_;
    if (seconds > 0.0) return static_cast<float>(seconds);
  }
  return reported_lap_time(last_lap_time);
}

std::optional<float> LapTraceRecorder::reported_lap_time(std::optional<float> last_lap_time) const {
  // The simulator updates its last-lap time a moment after the line: on the first frame of the
  // next lap it still shows the lap before (or nothing), which would give this lap someone
  // else's time. Only a value that changed on this very frame is this lap's.
  if (!last_lap_time || *last_lap_time == previous_last_lap_time_) return std::nullopt;
  return last_lap_time;
}

void LapTraceRecorder::reset() {
  previous_last_lap_time_.reset();
  last_point_.reset();
  opened_at_.reset();
  opening_ahead_ = false;
  samples_.clear();
  lap_.reset();
  incidents_at_start_ = 0;
  incidents_ = 0;
  pit_ = false;
  gap_ = false;
}

std::optional<LapTrace> LapTraceRecorder::finish_lap(int32_t lap, float length, std::optional<float> lap_time) {
  if (samples_.empty()) return std::nullopt;
  // Lengths beyond the largest track are refused rather than sized into per-metre lists: the
  // length comes from the telemetry file. push_frame already turned away one below the shortest
  // track, so what fails here is a length that is not finite or is too long.
  if (!valid_track_length(length)) {
    samples_.clear();
    return std::nullopt;
  }
  const bool valid = samples_.front().lap_dist < kEndMargin && samples_.back().lap_dist > length - kEndMargin &&
                     !pit_ && !gap_ && incidents_ == incidents_at_start_;
  const auto points = static_cast<uint32_t>(whole_metres(length));
  LapTrace trace = LapTrace::from_samples(samples_, lap, lap_time, valid, points);
  samples_.clear();
  return trace;
}

}  // namespace revaz::analysis
