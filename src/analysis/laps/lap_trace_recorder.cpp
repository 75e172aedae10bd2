#include "analysis/laps/lap_trace_recorder.h"

namespace revaz::analysis {

namespace {

constexpr double kMaxSampleGap = 1.0;   // s
constexpr float kEndMargin = 30.0f;     // m at either end of the lap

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
    return std::nullopt;
  }
  // Checked before the lap logic: a hole right at the line spoils the lap it closes.
  if (!samples_.empty() && frame.session_time - samples_.back().session_time > kMaxSampleGap) gap_ = true;

  std::optional<LapTrace> finished;
  const int64_t lap = p.lap;
  if (lap_ && lap == *lap_) {
    pit_ = pit_ || p.on_pit_road;
  } else {
    if (lap_ && lap == int64_t{*lap_} + 1) finished = finish_lap(*lap_, length, reported_lap_time(p.lap_last_time));
    start_lap(p.lap, p);
  }
  incidents_ = p.my_incidents;
  previous_last_lap_time_ = p.lap_last_time;
  samples_.push_back({frame.session_time, p.lap_dist, p.speed, p.brake, p.throttle, clamp_gear(p.gear)});
  return finished;
}

void LapTraceRecorder::start_lap(int32_t lap, const sim::PlayerTelemetry& player) {
  lap_ = lap;
  samples_.clear();
  gap_ = false;
  incidents_at_start_ = player.my_incidents;
  pit_ = player.on_pit_road;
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
