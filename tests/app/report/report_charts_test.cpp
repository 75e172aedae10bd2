// The report's SVG charts: frame, ticks, scales, series paths and the points they are drawn from.
#include "app/report/report_charts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "app/report/html_text.h"
#include "support/report_series.h"
#include "support/text_lines.h"

namespace revaz::app {
namespace {

using analysis::LapTrace;
using test::count_of;
using test::Series;
using test::series_paths;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Formats a value with one decimal through the same append_fixed the charts use, so expected
// coordinates can be built from draw_x and draw_y and compared with the page text; 293.75 comes
// out as "293.8".
std::string fixed1(float v) {
  std::string s;
  append_fixed(s, v, 1);
  return s;
}

// Drawing positions, in 32-bit floats and in the chart's order of operations.
float draw_x(const ChartScale& s, float x) { return x / s.x_max * 915.0f + 65.0f; }
// Maps the plot box: x 0 lands at 65 and x_max at 980; y_min lands at 235 and y_max at 30. For
// example, with a 0 to 100 scale, 36 km/h gives 0.36 * -205 + 235 = 161.2.
float draw_y(const ChartScale& s, float y) { return (y - s.y_min) / (s.y_max - s.y_min) * -205.0f + 235.0f; }

// One x-axis label as written: its x attribute and its text, both kept as strings so formatting is
// compared exactly.
struct Tick {
  std::string x;
  std::string label;
  bool operator==(const Tick&) const = default;
};

// Collects the x-axis labels in page order. They are told apart from other text by y="257"; the
// axis title sits at y 286 and is not matched.
std::vector<Tick> x_ticks(const std::string& page) {
  static const std::regex re(R"re(<text x="([^"]*)" y="257" text-anchor="middle">([^<]*)</text>)re");
  std::vector<Tick> out;
  for (std::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) out.push_back({(*it)[1], (*it)[2]});
  return out;
}

// One horizontal grid line: the y of its path, the y of its label (drawn 5 below), and the label
// text.
struct GridLine {
  std::string y;
  std::string text_y;
  std::string label;
  bool operator==(const GridLine&) const = default;
};

// Only matches a grid path that is immediately followed by its left-hand label, so a stray path or
// a label out of place drops the pair from the result.
std::vector<GridLine> grid_lines(const std::string& page) {
  static const std::regex re(
      R"re(<path class="grid" d="M65 ([^H]*)H980"/><text x="56" y="([^"]*)" text-anchor="end">([^<]*)</text>)re");
  std::vector<GridLine> out;
  for (std::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) {
    out.push_back({(*it)[1], (*it)[2], (*it)[3]});
  }
  return out;
}

// A lap trace whose point i has time i / 10 s and the given speed.
LapTrace lap_with_speeds(std::vector<float> speeds) {
  // Every channel gets one entry per speed so the lap's vectors stay the same length; the brake,
  // throttle and gear values are constants that the charts in this file do not read.
  LapTrace lap;
  for (size_t i = 0; i < speeds.size(); ++i) {
    lap.time.push_back(static_cast<float>(i) * 0.1f);
    lap.brake.push_back(0.0f);
    lap.throttle.push_back(1.0f);
    lap.gear.push_back(3);
  }
  lap.speed = std::move(speeds);
  return lap;
}

LapTrace lap_of_points(size_t n) {
  std::vector<float> speeds(n);
  // Point i has speed i m/s, so each charted point's y (i * 3.6 km/h) shows which sample it came
  // from.
  for (size_t i = 0; i < n; ++i) speeds[i] = static_cast<float>(i);  // the speed tells the sample
  return lap_with_speeds(std::move(speeds));
}

// Sets the three temperatures of each listed wheel index; wheels not listed keep the row's default
// temps and count as having none in the tyre tests.
LapTyreRow row_with(std::initializer_list<std::pair<size_t, std::array<float, 3>>> temps) {
  LapTyreRow row;
  for (const auto& [wheel, t] : temps) row.wheels[wheel].temps = t;
  return row;
}

// The chart is appended after the existing "before" text. With y from 0 to 20 the grid steps by 5,
// so 5 km/h sits at 235 - 205/4 = 183.75, written 183.8, and its label is 5 lower at 188.8.
TEST(ChartFrame, WritesTheFrameGridTicksAndLabels) {
  std::string page = "before";
  write_speed_chart({1.0f, 0.0f, 20.0f}, page, "Speed by distance", "Distance (m)", "km/h");
  EXPECT_EQ(page,
            "before"
            "<div class=\"chart\"><svg viewBox=\"0 0 1000 295\" role=\"img\" aria-label=\"Speed by distance\">"
            "<title>Speed by distance</title><text x=\"12\" y=\"18\">km/h</text>"
            "<path class=\"grid\" d=\"M65 235.0H980\"/><text x=\"56\" y=\"240.0\" text-anchor=\"end\">0</text>"
            "<path class=\"grid\" d=\"M65 183.8H980\"/><text x=\"56\" y=\"188.8\" text-anchor=\"end\">5</text>"
            "<path class=\"grid\" d=\"M65 132.5H980\"/><text x=\"56\" y=\"137.5\" text-anchor=\"end\">10</text>"
            "<path class=\"grid\" d=\"M65 81.2H980\"/><text x=\"56\" y=\"86.2\" text-anchor=\"end\">15</text>"
            "<path class=\"grid\" d=\"M65 30.0H980\"/><text x=\"56\" y=\"35.0\" text-anchor=\"end\">20</text>"
            "<text x=\"65.0\" y=\"257\" text-anchor=\"middle\">0</text>"
            "<text x=\"980.0\" y=\"257\" text-anchor=\"middle\">1</text>"
            "<text x=\"520\" y=\"286\" text-anchor=\"middle\">Distance (m)</text>");
}

// In these cases the number of x intervals is the whole part of x_max, at least one and at most
// five. For x_max 12 the five intervals are 2.4 apart and each is 183 units wide, so the labels
// 2.4, 4.8, 7.2 and 9.6 round to 2, 5, 7 and 10.
TEST(ChartFrame, AtMostSixTicksSpreadOverTheAxis) {
  struct Case {
    float x_max;
    std::vector<Tick> ticks;
  };
  const Case cases[] = {
      {1.0f, {{"65.0", "0"}, {"980.0", "1"}}},
      {12.0f, {{"65.0", "0"}, {"248.0", "2"}, {"431.0", "5"}, {"614.0", "7"}, {"797.0", "10"}, {"980.0", "12"}}},
      {1000.0f,
       {{"65.0", "0"}, {"248.0", "200"}, {"431.0", "400"}, {"614.0", "600"}, {"797.0", "800"}, {"980.0", "1000"}}},
      {2.5f, {{"65.0", "0"}, {"522.5", "1"}, {"980.0", "2"}}},  // 1.25 and 2.5 round to even
      {3.0f, {{"65.0", "0"}, {"370.0", "1"}, {"675.0", "2"}, {"980.0", "3"}}},
      {0.5f, {{"65.0", "0"}, {"980.0", "0"}}},  // below one: a single interval
  };
  // SCOPED_TRACE names the failing x_max, since all cases share one EXPECT.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x_max);
    std::string page;
    write_speed_chart({c.x_max, 0.0f, 20.0f}, page, "t", "x", "y");
    EXPECT_EQ(x_ticks(page), c.ticks);
  }
}

// The y range 75 to 105 gives steps of 7.5, so labels 82.5 and 97.5 round to even, giving 82 and
// 98. The lines are listed from y_min at the bottom (235) to y_max at the top (30).
TEST(ChartFrame, GridValuesRunFromTheBottomToTheTop) {
  std::string page;
  write_speed_chart({2.0f, 75.0f, 105.0f}, page, "t", "x", "y");
  const std::vector<GridLine> expected{{"235.0", "240.0", "75"},
                                       {"183.8", "188.8", "82"},  // 82.5 rounds to even
                                       {"132.5", "137.5", "90"},
                                       {"81.2", "86.2", "98"},
                                       {"30.0", "35.0", "105"}};
  EXPECT_EQ(grid_lines(page), expected);
}

// The first argument is the starting maximum, and each vector is scanned in turn. A NaN is skipped
// whether it comes first or last, all-negative values cannot beat a start of 0, an empty vector
// leaves the start unchanged, and infinity counts as a value.
TEST(MaxIgnoringNan, NaNNeverReplacesTheRunningMaximum) {
  const std::vector<float> a{kNaN, 3.0f, kNaN};
  const std::vector<float> b{2.0f, kNaN};
  const std::vector<float> only_nan{kNaN, kNaN};
  const std::vector<float> negative{-5.0f, -7.0f};
  const std::vector<float> empty;
  EXPECT_EQ(max_ignoring_nan(0.0f, {a, b}), 3.0f);
  EXPECT_EQ(max_ignoring_nan(0.0f, {b, a}), 3.0f);
  EXPECT_EQ(max_ignoring_nan(0.0f, {only_nan}), 0.0f);
  EXPECT_EQ(max_ignoring_nan(0.0f, {negative}), 0.0f);
  EXPECT_EQ(max_ignoring_nan(-kInf, {negative, empty}), -5.0f);
  EXPECT_EQ(max_ignoring_nan(1.0f, {empty}), 1.0f);
  EXPECT_EQ(max_ignoring_nan(0.0f, {std::vector<float>{kInf, 1.0f}}), kInf);
}

// The step grows so that at most about 1200 samples are kept, and the last sample is always
// appended again, even when the step already reached it. Trace: n 4801 gives step 5, so samples 0
// to 4800 make 961 points, plus the repeated last point makes 962; n 1 gives point 0 twice; n 0
// gives nothing.
TEST(SpeedSeriesPoints, AtMostAboutTwelveHundredPointsThenTheLastAgain) {
  struct Case {
    size_t n;
    size_t step;
    size_t count;
  };
  const Case cases[] = {
      {1, 1, 2},        {2, 1, 3},          {1000, 1, 1001},     {1200, 1, 1201},
      {1201, 2, 602},   {2400, 2, 1201},    {4801, 5, 962},      {0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const std::vector<ChartPoint> points = speed_series_points(lap_of_points(c.n));
    ASSERT_EQ(points.size(), c.count);
    // An empty lap has no last sample to check.
    if (c.n == 0) continue;
    // Every point but the appended last must be sample k * step; in these laps its x equals that
    // sample index.
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      const auto i = static_cast<float>(k * c.step);
      ASSERT_EQ(points[k].x, i) << k;
      ASSERT_EQ(points[k].y, i * 3.6f) << k;  // m/s to km/h
    }
    const auto last = static_cast<float>(c.n - 1);
    EXPECT_EQ(points.back().x, last);
    EXPECT_EQ(points.back().y, last * 3.6f);
  }
}

// The y scale starts at 0 and its top is the fastest speed of the lap and of the best lap, if
// given, in km/h, rounded up to a multiple of 20. 50 m/s is exactly 180 and stays 180, 51 m/s is
// 183.6 and becomes 200, and a top of 0 or all NaN still gets 20.
TEST(SpeedChartBlock, ScaleRoundsTheTopSpeedUpToTwentyKmh) {
  struct Case {
    const char* name;
    std::vector<float> lap;
    std::vector<float> best;
    bool with_best;
    const char* y_max;
  };
  const Case cases[] = {
      {"standing", {0.0f, 0.0f}, {}, false, "20"},
      {"exactly 180 km/h", {10.0f, 50.0f, 20.0f}, {}, false, "180"},
      {"183.6 km/h", {10.0f, 51.0f}, {}, false, "200"},
      {"NaN skipped", {kNaN, 50.0f, kNaN}, {}, false, "180"},
      {"only NaN", {kNaN, kNaN}, {}, false, "20"},
      {"best lap faster", {10.0f, 50.0f}, {60.0f, 1.0f}, true, "220"},
      {"best lap slower", {10.0f, 50.0f}, {30.0f, kNaN}, true, "180"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LapTrace lap = lap_with_speeds(c.lap);
    const LapTrace best = lap_with_speeds(c.best);
    std::string page;
    // The best lap is only passed when the case asks for it, so an empty best vector is never
    // charted.
    write_speed_chart_block(page, lap, c.with_best ? &best : nullptr, "t", "x", "km/h");
    const std::vector<GridLine> grid = grid_lines(page);
    ASSERT_EQ(grid.size(), 5u);
    EXPECT_EQ(grid.front().label, "0");
    EXPECT_EQ(grid.back().label, c.y_max);
  }
}

TEST(SpeedChartBlock, LapDrawnSolidAndTheBestLapDashedOverIt) {
  // The lap is drawn solid in orange and the best lap dashed in the light colour, both with no
  // markers. The x axis runs to the lap's last index even though the best lap is shorter.
  const LapTrace lap = lap_with_speeds({0.0f, 10.0f, 20.0f, 25.0f, 25.0f});  // x_max 4, y_max 100
  const LapTrace best = lap_with_speeds({50.0f / 3.6f, 50.0f / 3.6f});
  std::string page;
  write_speed_chart_block(page, lap, &best, "Speed", "Distance", "km/h");
  EXPECT_EQ(page.rfind("<div class=\"chart\"><svg viewBox=\"0 0 1000 295\" role=\"img\" aria-label=\"Speed\">", 0),
            0u);
  EXPECT_EQ(page.substr(page.size() - 12), "</svg></div>");
  const ChartScale scale{4.0f, 0.0f, 100.0f};
  // Point (x, speed in m/s) where it is drawn.
  auto at = [&](float x, float mps) { return fixed1(draw_x(scale, x)) + "," + fixed1(draw_y(scale, mps * 3.6f)); };
  const float b = 50.0f / 3.6f;
  // Each path ends with its last point repeated, as speed_series_points appends it again.
  const std::vector<Series> expected{
      {"#FF6500", false,
       "M" + at(0, 0) + " L" + at(1, 10) + " L" + at(2, 20) + " L" + at(3, 25) + " L" + at(4, 25) + " L" + at(4, 25) +
           " "},
      {"#F4F5F2", true, "M" + at(0, b) + " L" + at(1, b) + " L" + at(1, b) + " "},
  };
  EXPECT_EQ(series_paths(page), expected);
  // x 1 of 4 gives 228.75 + 65 = 293.75; 10 m/s is 36 km/h, drawn at 161.2.
  EXPECT_EQ(at(1, 10), "293.8,161.2");  // 293.75 rounds to even; 36 km/h of 100
  EXPECT_EQ(count_of(page, "<circle"), 0u);
  EXPECT_EQ(x_ticks(page).back().label, "4");

  // A lap drawn against itself still gets the dashed best series.
  page.clear();
  // Passing the lap as its own best still writes a second, dashed series with the same points.
  write_speed_chart_block(page, lap, &lap, "Speed", "Distance", "km/h");
  const std::vector<Series> self = series_paths(page);
  ASSERT_EQ(self.size(), 2u);
  EXPECT_TRUE(self[1].dashed);
  EXPECT_EQ(self[0].d, self[1].d);
}

// With 0, 1 or 2 samples the x axis still ends at 1, with two ticks. An empty lap still gets its
// one series path, with an empty d.
TEST(SpeedChartBlock, ShortLapsStillSpanAUnitAxis) {
  for (size_t n : {0u, 1u, 2u}) {
    SCOPED_TRACE(n);
    std::string page;
    write_speed_chart_block(page, lap_of_points(n), nullptr, "t", "x", "y");
    const std::vector<Tick> ticks = x_ticks(page);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks.back().label, "1");
    const std::vector<Series> paths = series_paths(page);
    ASSERT_EQ(paths.size(), 1u);
    if (n == 0) {
      EXPECT_EQ(paths[0].d, "");
    }
  }
}

// A missing, NaN or infinite y is not drawn, and the next drawable point starts a new piece with M
// instead of L. So point 3 stands alone and point 6 restarts the line. Example: x 6 of 10 gives
// 549 + 65 = 614, and y 10 gives 235 - 20.5 = 214.5.
TEST(SeriesPath, MissingValuesBreakTheLine) {
  const ChartScale scale{10.0f, 0.0f, 100.0f};
  const std::vector<ChartPoint> points{{0, 0.0f},  {1, 50.0f}, {2, std::nullopt}, {3, 100.0f},
                                       {4, kNaN},  {5, kInf},  {6, 10.0f},        {7, 10.0f}};
  std::string page = "<svg>";
  write_series_path(scale, page, points, "#FF6500", false, false);
  EXPECT_EQ(page,
            "<svg><path class=\"series\" stroke=\"#FF6500\" "
            "d=\"M65.0,235.0 L156.5,132.5 M339.5,30.0 M614.0,214.5 L705.5,214.5 \"/>");
}

// Each drawable point gets a radius-3 circle in the series colour, written before the path
// element. Dashing adds stroke-dasharray ahead of d. Two points at the same x still give two
// moves, because the missing value between them breaks the line.
TEST(SeriesPath, MarkersPrecedeThePathAndDashingIsAnAttribute) {
  const ChartScale scale{10.0f, 0.0f, 100.0f};
  const std::vector<ChartPoint> points{{1, 50.0f}, {3, std::nullopt}, {3, 100.0f}};
  std::string page;
  write_series_path(scale, page, points, "#75D7B1", true, true);
  EXPECT_EQ(page,
            "<circle cx=\"156.5\" cy=\"132.5\" r=\"3\" fill=\"#75D7B1\"/>"
            "<circle cx=\"339.5\" cy=\"30.0\" r=\"3\" fill=\"#75D7B1\"/>"
            "<path class=\"series\" stroke=\"#75D7B1\" stroke-dasharray=\"7 5\" d=\"M156.5,132.5 M339.5,30.0 \"/>");
}

// Neither an empty list nor one holding only missing, NaN and infinite values yields a move. The
// path element is still written, with an empty d.
TEST(SeriesPath, NoDrawablePointStillWritesAnEmptyPath) {
  const ChartScale scale{10.0f, 0.0f, 100.0f};
  for (const std::vector<ChartPoint>& points :
       {std::vector<ChartPoint>{}, std::vector<ChartPoint>{{1, std::nullopt}, {2, kNaN}, {3, -kInf}}}) {
    std::string page;
    write_series_path(scale, page, points, "#A4B6FF", false, true);
    EXPECT_EQ(page, "<path class=\"series\" stroke=\"#A4B6FF\" d=\"\"/>");
  }
}

// Means are taken per wheel that has temps, rows first and then wheels within a row. A row with no
// temps adds nothing, and a NaN temperature gives a NaN mean that is kept.
TEST(TyreSeries, MeansInRowOrderThenWheelOrderSkippingWheelsWithoutTemps) {
  const std::vector<LapTyreRow> rows{
      row_with({{1, {90.0f, 93.0f, 96.0f}}, {3, {60.0f, 60.0f, 60.0f}}}),
      row_with({}),
      row_with({{0, {84.2f, 84.2f, 84.2f}}, {2, {1.0f, 2.0f, kNaN}}}),
  };
  const std::vector<float> means = tyre_mean_values(rows);
  ASSERT_EQ(means.size(), 4u);
  EXPECT_EQ(means[0], 93.0f);
  EXPECT_EQ(means[1], 60.0f);
  // The expected value is summed in float in the same order, so the comparison can be exact.
  EXPECT_EQ(means[2], (84.2f + 84.2f + 84.2f) / 3.0f);
  EXPECT_TRUE(std::isnan(means[3]));

  // Wheel points have one entry per row, with x counting rows from 1, and an empty y where that
  // wheel has no temps in the row.
  const std::vector<ChartPoint> lf = wheel_series_points(rows, 0);
  ASSERT_EQ(lf.size(), 3u);
  EXPECT_EQ(lf[0].x, 1.0f);
  EXPECT_FALSE(lf[0].y);
  EXPECT_EQ(lf[1].x, 2.0f);
  EXPECT_FALSE(lf[1].y);
  EXPECT_EQ(lf[2].x, 3.0f);
  EXPECT_EQ(lf[2].y, means[2]);
  const std::vector<ChartPoint> rf = wheel_series_points(rows, 1);
  EXPECT_EQ(rf[0].y, 93.0f);
  EXPECT_FALSE(rf[2].y);
}

TEST(TyreChartBlock, ScaleFramesTheMeansWithFiveDegreesOfMargin) {
  struct Case {
    const char* name;
    std::vector<LapTyreRow> rows;
    const char* y_min;
    const char* y_max;
  };
  const Case cases[] = {
      {"84.2 to 97.9",
       {row_with({{0, {84.2f, 84.2f, 84.2f}}}), row_with({{1, {97.9f, 97.9f, 97.9f}}})},
       "75", "105"},
      {"80 to 90 exactly",
       {row_with({{0, {70.0f, 80.0f, 90.0f}}, {1, {90.0f, 90.0f, 90.0f}}})},
       "75", "95"},
      {"NaN mean skipped",
       {row_with({{0, {80.0f, 80.0f, 80.0f}}, {1, {kNaN, 200.0f, 200.0f}}, {2, {90.0f, 90.0f, 90.0f}}})},
       "75", "95"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string page;
    // The third argument is the lap count used for the x axis; here it is the number of rows.
    write_tyre_chart_block(page, c.rows, c.rows.size(), "Temps", "Lap order", "\u00b0C");
    const std::vector<GridLine> grid = grid_lines(page);
    ASSERT_EQ(grid.size(), 5u);
    EXPECT_EQ(grid.front().label, c.y_min);
    EXPECT_EQ(grid.back().label, c.y_max);
  }
}

// In the same order as the means, the colours are orange, light, green and blue; the last two
// wheels are dashed. 80 °C is drawn at 235 - 205/4 = 183.75, and x 1 of 2 at 457.5 + 65 = 522.5.
TEST(TyreChartBlock, FourSeriesWithMarkersRearWheelsDashed) {
  // One lap: the axis still runs to 2, so the lap sits in the middle of the plot.
  const std::vector<LapTyreRow> rows{
      row_with({{0, {70.0f, 80.0f, 90.0f}}, {1, {80.0f, 80.0f, 80.0f}}, {2, {80.0f, 80.0f, 80.0f}},
                {3, {85.0f, 85.0f, 85.0f}}})};
  std::string page;
  write_tyre_chart_block(page, rows, 1, "Temps", "Lap order", "\u00b0C");
  EXPECT_EQ(page.rfind("<div class=\"chart\"><svg viewBox=\"0 0 1000 295\" role=\"img\" aria-label=\"Temps\">"
                       "<title>Temps</title><text x=\"12\" y=\"18\">\u00b0C</text>",
                       0),
            0u);
  EXPECT_NE(page.find("<text x=\"520\" y=\"286\" text-anchor=\"middle\">Lap order</text>"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 12), "</svg></div>");
  const std::vector<Tick> ticks{{"65.0", "0"}, {"522.5", "1"}, {"980.0", "2"}};
  EXPECT_EQ(x_ticks(page), ticks);
  // y 75 to 95: 80 °C is a quarter up (183.75 rounds to even), 85 °C halfway.
  const std::vector<Series> expected{{"#FF6500", false, "M522.5,183.8 "},
                                     {"#F4F5F2", false, "M522.5,183.8 "},
                                     {"#75D7B1", true, "M522.5,183.8 "},
                                     {"#A4B6FF", true, "M522.5,132.5 "}};
  EXPECT_EQ(series_paths(page), expected);
  // Each wheel's marker comes right before its own path, so markers and paths alternate wheel by
  // wheel.
  EXPECT_NE(page.find("<circle cx=\"522.5\" cy=\"183.8\" r=\"3\" fill=\"#FF6500\"/><path class=\"series\" "
                      "stroke=\"#FF6500\" d=\"M522.5,183.8 \"/><circle cx=\"522.5\" cy=\"183.8\" r=\"3\" "
                      "fill=\"#F4F5F2\"/>"),
            std::string::npos);
  EXPECT_EQ(count_of(page, "<circle"), 4u);
}

// Wheel 0 has temps in rows 1 and 3 only, so its line breaks into two moves. The other wheels have
// no points and get empty paths.
TEST(TyreChartBlock, AWheelMissingFromALapDrawsSeparatePieces) {
  const std::vector<LapTyreRow> rows{row_with({{0, {80.0f, 80.0f, 80.0f}}}), row_with({}),
                                     row_with({{0, {90.0f, 90.0f, 90.0f}}})};
  std::string page;
  write_tyre_chart_block(page, rows, rows.size(), "t", "x", "y");
  // The means 80 and 90 give a scale of 75 to 95, and three laps give an x_max of 3. Row 3 is then
  // drawn at x 980 and y 235 - 153.75 = 81.25.
  const ChartScale scale{3.0f, 75.0f, 95.0f};
  const std::string first = fixed1(draw_x(scale, 1.0f)) + "," + fixed1(draw_y(scale, 80.0f));
  const std::string third = fixed1(draw_x(scale, 3.0f)) + "," + fixed1(draw_y(scale, 90.0f));
  EXPECT_EQ(first, "370.0,183.8");
  const std::vector<Series> paths = series_paths(page);
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(paths[0].d, "M" + first + " M" + third + " ");
  for (size_t w = 1; w < 4; ++w) EXPECT_EQ(paths[w].d, "") << w;
  EXPECT_EQ(count_of(page, "<circle"), 2u);
  EXPECT_NE(page.find("<circle cx=\"370.0\" cy=\"183.8\" r=\"3\" fill=\"#FF6500\"/><circle cx=\"980.0\""),
            std::string::npos);
}

}  // namespace
}  // namespace revaz::app
