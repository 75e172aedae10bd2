// The report's inline SVG line charts: the speed of a lap over distance against the best lap, and
// the mean surface temperature of each wheel over the laps. Coordinates are worked out in 32-bit
// floats in a fixed order, so the page's numbers do not depend on the compiler or the machine.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/laps/lap_trace.h"
#include "app/report/analysis.h"

namespace revaz::app {

struct ChartScale {
  float x_max = 1.0f;
  float y_min = 0.0f;
  float y_max = 1.0f;
};

// A point without y, or with a y that is not finite, breaks the line.
struct ChartPoint {
  float x = 0.0f;
  std::optional<float> y;
};

// The chart's opening: frame, five grid lines with their values, x tick labels, axis labels.
void write_speed_chart(const ChartScale& scale, std::string& page, std::string_view title, std::string_view x_label,
                       std::string_view y_label);

// The markers of the series (when asked for) and then one path; a series with no drawable point
// still writes its path, with an empty d.
void write_series_path(const ChartScale& scale, std::string& page, std::span<const ChartPoint> points,
                       std::string_view colour, bool dashed, bool markers);

// The largest value of the lists, starting from `start`; NaN values are skipped.
float max_ignoring_nan(float start, std::initializer_list<std::span<const float>> lists);

// At most about 1,200 points of the lap's speed in km/h, then the last point again.
std::vector<ChartPoint> speed_series_points(const analysis::LapTrace& lap);

// Every wheel's mean temperature, row by row, wheels in the order LF, RF, LR, RR; wheels without
// temperatures are skipped.
std::vector<float> tyre_mean_values(std::span<const LapTyreRow> rows);

// One point per row (x = its number from 1) with the wheel's mean temperature, or no y.
std::vector<ChartPoint> wheel_series_points(std::span<const LapTyreRow> rows, size_t wheel);

// The speed chart of a lap, with the best lap dashed over it when there is one.
void write_speed_chart_block(std::string& page, const analysis::LapTrace& lap, const analysis::LapTrace* best,
                             std::string_view title, std::string_view x_label, std::string_view y_label);

// The tyre chart; only called when some row has temperatures.
void write_tyre_chart_block(std::string& page, std::span<const LapTyreRow> rows, size_t lap_count,
                            std::string_view title, std::string_view x_label, std::string_view y_label);

}  // namespace revaz::app
