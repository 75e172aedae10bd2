// Analysis: everything the HTML report is drawn from, gathered by the analyze command from one
// .ibt file and only read by the report.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/laps/lap_trace.h"

namespace revaz::app {

// Averages of one wheel over one lap.
struct WheelTyreAverage {
  std::optional<std::array<float, 3>> temps;  // inner, middle, outer surface temperature, °C
  std::optional<float> pressure;              // kPa
};

// Tyre averages of one closed lap, wheels in the order LF, RF, LR, RR.
struct LapTyreRow {
  std::array<WheelTyreAverage, 4> wheels;
  int32_t session_num = 0;
};

struct Analysis {
  std::string track_label;  // display name (or name), then " · " and the configuration when there is one
  std::string car;
  std::vector<analysis::LapTrace> laps;  // every closed lap in file order, valid or not
  std::vector<LapTyreRow> tyre_rows;     // one per lap
  std::optional<std::string> recorded_at;  // "%Y-%m-%d %H:%M UTC"
  uint64_t unfinished_segments = 0;        // laps begun but never closed by a lap change
  bool truncated = false;                  // the file ends early or its header disagrees with its records
};

}  // namespace revaz::app
