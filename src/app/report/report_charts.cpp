/*
 * Writes the report's inline SVG charts as text appended to a page string. write_speed_chart_block
 * and write_tyre_chart_block each build a ChartScale from their data, call write_speed_chart to
 * open the svg and draw the grid and labels, then call write_series_path once per series, and
 * finally close the svg and div themselves. Every coordinate goes through map_x and map_y, so all
 * series in one chart share the same scale. write_speed_chart leaves the svg open, so anything
 * that calls it must append the closing tags.
 */
#include "app/report/report_charts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/console_text.h"
#include "app/report/html_text.h"

namespace revaz::app {

namespace {

// The plot spans x 65 to 980 (65 + 915), which matches the literal "M65" and "H980" in the grid
// paths. It spans y 235 down to 30; the height is negative because SVG y grows downward.
constexpr float kLeft = 65.0f;
constexpr float kPlotWidth = 915.0f;
constexpr float kBottom = 235.0f;
constexpr float kPlotHeight = -205.0f;
constexpr float kMpsToKmh = 3.6f;
constexpr size_t kMaxSpeedPoints = 1200;
constexpr std::array<std::string_view, 4> kWheelColours{"#FF6500", "#F4F5F2", "#75D7B1", "#A4B6FF"};

// x = 0 lands on 65 and x = x_max on 980. With x_max 100, x = 50 gives 50 / 100 × 915 + 65 =
// 522.5. x_max must not be zero; both block writers keep it at 1 or more.
float map_x(const ChartScale& s, float x) { return x / s.x_max * kPlotWidth + kLeft; }
// y_min maps to 235 and y_max to 30. With a 0–200 scale, y = 100 gives 0.5 × -205 + 235 = 132.5.
// y_max must differ from y_min.
float map_y(const ChartScale& s, float y) { return (y - s.y_min) / (s.y_max - s.y_min) * kPlotHeight + kBottom; }

// A wheel's surface temperature drawn in the tyre chart: the mean of inner, middle and outer.
float mean_temperature(const std::array<float, 3>& temps) { return (temps[0] + temps[1] + temps[2]) / 3.0f; }

}  // namespace

void write_speed_chart(const ChartScale& scale, std::string& page, std::string_view title, std::string_view x_label,
                       std::string_view y_label) {
  page += "<div class=\"chart\"><svg viewBox=\"0 0 1000 295\" role=\"img\" aria-label=\"";
  page += title;
  page += "\"><title>";
  page += title;
  page += "</title><text x=\"12\" y=\"18\">";
  page += y_label;
  page += "</text>";
  // Five grid lines at y_min and each quarter up to y_max. Each label is drawn 5 units below its
  // line to sit level with it.
  for (int k = 0; k <= 4; ++k) {
    const float v = scale.y_min + static_cast<float>(k) * (scale.y_max - scale.y_min) * 0.25f;
    const float y = map_y(scale, v);
    page += "<path class=\"grid\" d=\"M65 ";
    append_fixed(page, y, 1);
    page += "H980\"/><text x=\"56\" y=\"";
    append_fixed(page, y + 5.0f, 1);
    page += "\" text-anchor=\"end\">";
    append_fixed(page, v, 0);
    page += "</text>";
  }
  const uint64_t n = whole_count(static_cast<double>(scale.x_max));  // exact: every float is a double
  // Picks at most 5 intervals, and 1 when the count is zero, so there is no division by zero. For
  // example, if whole_count gives 3, the labels fall at 0, x_max/3, 2·x_max/3 and x_max.
  const uint64_t m = n == 0 ? 1 : std::min<uint64_t>(n, 5);
  for (uint64_t i = 0; i <= m; ++i) {
    const float v = static_cast<float>(i) * scale.x_max / static_cast<float>(m);
    const float x = map_x(scale, v);
    page += "<text x=\"";
    append_fixed(page, x, 1);
    page += "\" y=\"257\" text-anchor=\"middle\">";
    append_fixed(page, v, 0);
    page += "</text>";
  }
  page += "<text x=\"520\" y=\"286\" text-anchor=\"middle\">";
  page += x_label;
  page += "</text>";
}

void write_series_path(const ChartScale& scale, std::string& page, std::span<const ChartPoint> points,
                       std::string_view colour, bool dashed, bool markers) {
  // The path data is built in its own string because the markers are written to the page as it
  // goes. This puts the circles before the path, so the line is painted over them.
  std::string d;
  d.reserve(points.size() * 14);
  char letter = 'M';
  for (const ChartPoint& p : points) {
    // A gap resets the letter to 'M', so the next drawable point starts a new subpath instead of
    // joining across the gap.
    if (!p.y || !std::isfinite(*p.y)) {
      letter = 'M';
      continue;
    }
    const float x = map_x(scale, p.x);
    const float y = map_y(scale, *p.y);
    d += letter;
    append_fixed(d, x, 1);
    d += ',';
    append_fixed(d, y, 1);
    d += ' ';
    if (markers) {
      page += "<circle cx=\"";
      append_fixed(page, x, 1);
      page += "\" cy=\"";
      append_fixed(page, y, 1);
      page += "\" r=\"3\" fill=\"";
      page += colour;
      page += "\"/>";
    }
    letter = 'L';
  }
  page += "<path class=\"series\" stroke=\"";
  page += colour;
  page += '"';
  if (dashed) page += " stroke-dasharray=\"7 5\"";
  page += " d=\"";
  page += d;
  page += "\"/>";
}

// If start is NaN, the first non-NaN value replaces it. If every value is NaN too, NaN is
// returned.
float max_ignoring_nan(float start, std::initializer_list<std::span<const float>> lists) {
  float best = start;
  for (std::span<const float> list : lists) {
    for (float v : list) {
      if (!std::isnan(v) && (std::isnan(best) || v > best)) best = v;
    }
  }
  return best;
}

std::vector<ChartPoint> speed_series_points(const analysis::LapTrace& lap) {
  const size_t n = lap.time.size();
  const size_t step = std::max<size_t>(1, (n + kMaxSpeedPoints - 1) / kMaxSpeedPoints);
  std::vector<ChartPoint> points;
  points.reserve(lap.speed.size() / step + 2);
  for (size_t i = 0; i < lap.speed.size(); i += step) {
    // x is the sample index and y is the speed converted from m/s to km/h.
    points.push_back({static_cast<float>(i), lap.speed[i] * kMpsToKmh});
  }
  if (!lap.speed.empty()) points.push_back({static_cast<float>(n) - 1.0f, lap.speed.back() * kMpsToKmh});
  return points;
}

std::vector<float> tyre_mean_values(std::span<const LapTyreRow> rows) {
  std::vector<float> means;
  for (const LapTyreRow& row : rows) {
    for (const WheelTyreAverage& wheel : row.wheels) {
      if (wheel.temps) means.push_back(mean_temperature(*wheel.temps));
    }
  }
  return means;
}

std::vector<ChartPoint> wheel_series_points(std::span<const LapTyreRow> rows, size_t wheel) {
  std::vector<ChartPoint> points;
  points.reserve(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& temps = rows[r].wheels[wheel].temps;
    // x counts rows from 1. A wheel without temperatures keeps y empty, which breaks that wheel's
    // line. wheel must be below the size of row.wheels.
    ChartPoint p{static_cast<float>(r + 1), std::nullopt};
    if (temps) p.y = mean_temperature(*temps);
    points.push_back(p);
  }
  return points;
}

void write_speed_chart_block(std::string& page, const analysis::LapTrace& lap, const analysis::LapTrace* best,
                             std::string_view title, std::string_view x_label, std::string_view y_label) {
  const size_t n = lap.time.size();
  ChartScale scale;
  // Uses the last sample index, but at least 1. This keeps map_x from dividing by zero on empty or
  // one-sample laps.
  scale.x_max = std::max(static_cast<float>(n == 0 ? 0 : n - 1), 1.0f);
  scale.y_min = 0.0f;
  const std::span<const float> best_speeds = best != nullptr ? std::span<const float>(best->speed) : std::span<const float>();
  const float top = max_ignoring_nan(0.0f, {lap.speed, best_speeds});
  // Rounds the top speed up to a multiple of 20 km/h, with at least 20. For example, 55 m/s is 198
  // km/h, and ceil(9.9) = 10 gives 200.
  scale.y_max = 20.0f * std::max(1.0f, std::ceil(top * kMpsToKmh / 20.0f));
  write_speed_chart(scale, page, title, x_label, y_label);
  write_series_path(scale, page, speed_series_points(lap), "#FF6500", false, false);
  if (best != nullptr) write_series_path(scale, page, speed_series_points(*best), "#F4F5F2", true, false);
  page += "</svg></div>";
}

void write_tyre_chart_block(std::string& page, std::span<const LapTyreRow> rows, size_t lap_count,
                            std::string_view title, std::string_view x_label, std::string_view y_label) {
  const std::vector<float> means = tyre_mean_values(rows);
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  for (float m : means) {
    // A wheel whose three temperatures include a NaN has a NaN mean. That mean is left out of the
    // range here and breaks the line in write_series_path.
    if (std::isnan(m)) continue;
    lo = std::min(lo, m);
    hi = std::max(hi, m);
  }
  ChartScale scale;
  // Pads the range to tens plus 5. For example, means from 82.4 to 97.1 give a scale of 75 to 105.
  // With no finite mean, lo and hi stay infinite.
  scale.y_min = std::floor(lo / 10.0f) * 10.0f - 5.0f;
  scale.y_max = std::ceil(hi / 10.0f) * 10.0f + 5.0f;
  // Uses at least 2, so a single lap at x = 1 is not drawn on the right edge.
  scale.x_max = std::max(static_cast<float>(lap_count), 2.0f);
  write_speed_chart(scale, page, title, x_label, y_label);
  for (size_t w = 0; w < kWheelColours.size(); ++w) {
    // Wheels 2 and 3 are drawn dashed. Each wheel takes the colour at its index.
    write_series_path(scale, page, wheel_series_points(rows, w), kWheelColours[w], w >= 2, true);
  }
  page += "</svg></div>";
}

}  // namespace revaz::app
