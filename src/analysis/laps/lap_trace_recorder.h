// LapTraceRecorder: cuts the player's frames into laps. A lap is closed only by the first accepted
// frame of the next lap number, so the unfinished last lap of a session yields nothing. A lap is
// estimated valid when it covers the track from within 30 m of the line to within 30 m of its end
// without pit road, new incidents or an interruption (off track, in the garage, a hole of more than
// a second). A lap's time runs from the moment the car crossed the start/finish line to the moment
// it crossed it again, each interpolated between the samples on either side of the line.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/laps/lap_trace.h"
#include "analysis/line_crossing.h"
#include "analysis/track_layout.h"
#include "sim/sim_frame.h"

namespace revaz::analysis {

class LapTraceRecorder {
 public:
  // The finished lap, when this frame is the first accepted frame of the lap after the one being
  // recorded.
  std::optional<LapTrace> push_frame(const sim::SimFrame& frame);

  // Back to idle; the lap in progress is dropped.
  void reset();

  // The lap being recorded, if any.
  std::optional<int32_t> lap() const { return lap_; }

 private:
  std::optional<LapTrace> finish_lap(int32_t lap, float length, std::optional<float> lap_time);
  // The time of the lap being closed: from line to line when both passages are known, else the
  // simulator's figure when it changed on this frame, else none (the lap's own samples decide).
  std::optional<float> closing_lap_time(std::optional<LinePassage> closing,
                                        std::optional<float> last_lap_time) const;
  // The simulator's last-lap time when it already reports the lap just closed; none when it still
  // shows what it showed on the previous accepted frame.
  std::optional<float> reported_lap_time(std::optional<float> last_lap_time) const;
  void start_lap(int32_t lap, const sim::PlayerTelemetry& player, std::optional<LinePassage> opening);
  // A lap opened by a frame still short of the line: the moment the line is actually passed,
  // once a step of this lap crosses it.
  void refine_opening(const LapPoint& here, float length);

  std::vector<TraceSample> samples_;  // keeps its capacity from lap to lap
  std::optional<int32_t> lap_;
  int32_t incidents_at_start_ = 0;
  int32_t incidents_ = 0;
  bool pit_ = false;
  bool gap_ = false;
  std::optional<float> previous_last_lap_time_;  // of the latest accepted frame
  std::optional<LapPoint> last_point_;            // of the latest accepted frame, while no frame was refused
  std::optional<double> opened_at_;               // when the lap being recorded crossed the line, s
  // That moment was estimated from a frame still short of the line, and the frames since are too.
  bool opening_ahead_ = false;
};

}  // namespace revaz::analysis
