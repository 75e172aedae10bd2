// AnalysisBuilder: cuts the frames of one .ibt file into laps for the report. It follows each lap
// as a segment, which is abandoned (and counted unfinished) on an unusable frame, time running
// backwards, a session change, a lap jump other than +1 or the car going back more than 5 m;
// a segment that closes with the next lap becomes a lap of the report, valid only when the lap
// recorder found it valid and no rule of the segment was broken. Tyre averages are summed per lap.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "analysis/laps/lap_trace_recorder.h"
#include "app/report/analysis.h"
#include "sim/sim_frame.h"

namespace revaz::app {

// Per wheel: inner, middle and outer temperature sums and their sample count; pressure sum and
// its count.
struct TyreSums {
  std::array<std::array<double, 3>, 4> temps{};
  std::array<uint64_t, 4> temp_counts{};
  std::array<double, 4> pressure{};
  std::array<uint64_t, 4> pressure_counts{};
};

// A wheel's averages (inner, middle, outer), each quotient in double narrowed to float.
std::array<float, 3> wheel_average_temps(const TyreSums& sums, size_t wheel);

class AnalysisBuilder {
 public:
  // Every frame the adapter yields, usable or not. False when this is the first frame and it has
  // no track length between 100 m and 100 km: the file cannot be analysed.
  bool push(const sim::SimFrame& frame);

  uint64_t frames_seen() const { return frames_seen_; }

  // The laps, tyre rows, labels and counts; an open segment is counted unfinished. The recording
  // date and the truncated flag are the caller's.
  Analysis finish() &&;

 private:
  struct Segment {
    int32_t lap = 0;
    int32_t session_num = 0;
    int32_t incidents_at_start = 0;
    float prev_lap_dist = 0.0f;
    bool dirty = false;
  };

  bool usable(const sim::SimFrame& frame) const;
  void interrupt();
  void open_segment(const sim::SimFrame& frame, bool dirty);
  void add_tyre_samples(const sim::PlayerTelemetry& player);

  Analysis analysis_;
  analysis::LapTraceRecorder recorder_;
  std::optional<double> last_time_;
  std::optional<Segment> segment_;
  TyreSums tyre_sums_;
  bool carry_dirty_ = false;
  uint64_t frames_seen_ = 0;
};

}  // namespace revaz::app
