// Cutting the frames of a file into laps: usable frames, segments that are abandoned or closed,
// validity, tyre averages and the session labels.
#include "app/analyze/analysis_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace revaz::app {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTrack = 400.0f;  // m
constexpr double kStep = 0.125;   // s between frames: exact in binary, so gaps compare exactly
constexpr float kStride = 4.0f;   // m between frames
constexpr float kLastDist = 396.0f;

using LapResult = std::pair<int32_t, bool>;  // lap number, valid

std::vector<LapResult> laps_of(const Analysis& a) {
  std::vector<LapResult> out;
  for (const analysis::LapTrace& lap : a.laps) out.emplace_back(lap.lap, lap.valid);
  return out;
}

// Feeds a builder frames of a car driving round a 400 m track at 32 m/s, one frame every 4 m.
class Drive {
 public:
  // Applied to every frame before it is pushed, with the frame's index.
  std::function<void(sim::SimFrame&, size_t)> decorate;
  int32_t session = 0;
  int32_t incidents = 0;
  std::optional<float> lap_last_time;
  double t = 100.0;

  sim::SimFrame at(int32_t lap, float dist) const {
    sim::SimFrame f;
    f.track_length_m = kTrack;
    f.session_time = t;
    f.session_num = session;
    sim::PlayerTelemetry p;
    p.lap = lap;
    p.lap_dist = dist;
    p.speed = 32.0f;
    p.throttle = 1.0f;
    p.on_track = true;
    p.my_incidents = incidents;
    p.lap_last_time = lap_last_time;
    f.player = p;
    return f;
  }

  // Pushes the frame (decorated); the next frame comes one step after it.
  void push(sim::SimFrame f) {
    if (decorate) decorate(f, pushed_);
    ++pushed_;
    EXPECT_TRUE(builder.push(f));
    t = std::isfinite(f.session_time) ? f.session_time + kStep : t + kStep;
  }

  void part(int32_t lap, float from, float to) {
    for (float d = from; d <= to; d += kStride) push(at(lap, d));
  }
  void lap(int32_t lap) { part(lap, 0.0f, kLastDist); }

  Analysis finish() { return std::move(builder).finish(); }

  AnalysisBuilder builder;

 private:
  size_t pushed_ = 0;
};

sim::SimFrame plain_frame(std::optional<float> track_length) {
  Drive d;
  sim::SimFrame f = d.at(1, 0.0f);
  f.track_length_m = track_length;
  return f;
}

TEST(AnalysisBuilder, FirstFrameMustCarryAPlausibleTrackLength) {
  struct Case {
    std::optional<float> length;
    bool accepted;
  };
  const Case cases[] = {
      {99.0f, false},     {99.99f, false},  {100.0f, true}, {100000.0f, true}, {100000.01f, false},
      {kNaN, false},      {kInf, false},    {-500.0f, false}, {std::nullopt, false}, {5000.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length ? std::to_string(*c.length) : "absent");
    AnalysisBuilder b;
    EXPECT_EQ(b.push(plain_frame(c.length)), c.accepted);
    EXPECT_EQ(b.frames_seen(), 1u);

    // Checked on the first frame even when that frame is not usable.
    sim::SimFrame no_player = plain_frame(c.length);
    no_player.player.reset();
    AnalysisBuilder b2;
    EXPECT_EQ(b2.push(no_player), c.accepted);
  }
}

TEST(AnalysisBuilder, OnlyTheFirstFrameDecidesOnTheTrackLength) {
  AnalysisBuilder b;
  EXPECT_TRUE(b.push(plain_frame(kTrack)));
  EXPECT_TRUE(b.push(plain_frame(99.0f)));
  EXPECT_TRUE(b.push(plain_frame(std::nullopt)));
  EXPECT_EQ(b.frames_seen(), 3u);
}

// Lap 1 in full; then the frame that starts lap 2, changed by the case; the rest of lap 2; lap 3;
// and the first frame of lap 4.
Analysis laps_with_changed_line_frame(const std::function<void(sim::SimFrame&)>& change) {
  Drive d;
  d.lap(1);
  sim::SimFrame line = d.at(2, 0.0f);
  change(line);
  d.push(line);
  d.part(2, kStride, kLastDist);
  d.lap(3);
  d.push(d.at(4, 0.0f));
  return d.finish();
}

TEST(AnalysisBuilder, UnusableFramesAbandonTheLapAndSpoilTheNext) {
  struct Case {
    const char* name;
    std::function<void(sim::SimFrame&)> change;
    bool usable;
  };
  const Case cases[] = {
      {"unchanged", [](sim::SimFrame&) {}, true},
      {"lap distance a little below zero", [](sim::SimFrame& f) { f.player->lap_dist = -0.2f; }, true},
      {"lap distance 30 m below zero", [](sim::SimFrame& f) { f.player->lap_dist = -30.0f; }, true},
      {"standing still", [](sim::SimFrame& f) { f.player->speed = 0.0f; }, true},
      {"same time as the frame before", [](sim::SimFrame& f) { f.session_time -= kStep; }, true},
      {"lap distance beyond 30 m below zero", [](sim::SimFrame& f) { f.player->lap_dist = -30.5f; }, false},
      {"lap distance beyond the track's end", [](sim::SimFrame& f) { f.player->lap_dist = kTrack + 30.5f; }, false},
      {"no player", [](sim::SimFrame& f) { f.player.reset(); }, false},
      {"off track", [](sim::SimFrame& f) { f.player->on_track = false; }, false},
      {"in the garage", [](sim::SimFrame& f) { f.player->in_garage = true; }, false},
      {"session time NaN", [](sim::SimFrame& f) { f.session_time = std::nan(""); }, false},
      {"session time infinite", [](sim::SimFrame& f) { f.session_time = HUGE_VAL; }, false},
      {"lap distance NaN", [](sim::SimFrame& f) { f.player->lap_dist = kNaN; }, false},
      {"speed NaN", [](sim::SimFrame& f) { f.player->speed = kNaN; }, false},
      {"speed infinite", [](sim::SimFrame& f) { f.player->speed = kInf; }, false},
      {"speed negative", [](sim::SimFrame& f) { f.player->speed = -1.0f; }, false},
      {"brake NaN", [](sim::SimFrame& f) { f.player->brake = kNaN; }, false},
      {"throttle NaN", [](sim::SimFrame& f) { f.player->throttle = kNaN; }, false},
      {"no track length", [](sim::SimFrame& f) { f.track_length_m.reset(); }, false},
      {"track length 99 m", [](sim::SimFrame& f) { f.track_length_m = 99.0f; }, false},
      {"track length above 100 km", [](sim::SimFrame& f) { f.track_length_m = 100000.5f; }, false},
      {"track length NaN", [](sim::SimFrame& f) { f.track_length_m = kNaN; }, false},
      {"time ran backwards", [](sim::SimFrame& f) { f.session_time -= 2 * kStep; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Analysis a = laps_with_changed_line_frame(c.change);
    if (c.usable) {
      // The frame closes lap 1; only lap 4 is left open.
      EXPECT_EQ(laps_of(a), (std::vector<LapResult>{{1, true}, {2, true}, {3, true}}));
      EXPECT_EQ(a.unfinished_segments, 1u);
    } else {
      // Lap 1 is abandoned and counted; lap 2, clean in itself, is spoilt by it.
      EXPECT_EQ(laps_of(a), (std::vector<LapResult>{{2, false}, {3, true}}));
      EXPECT_EQ(a.unfinished_segments, 2u);
    }
    EXPECT_EQ(a.laps.size(), a.tyre_rows.size());
  }
}

TEST(AnalysisBuilder, LapDistanceMayRunUpTo30MetresPastTheTrackEnd) {
  for (const float end : {kTrack + 30.0f, kTrack + 30.5f}) {
    SCOPED_TRACE(end);
    Drive d;
    d.lap(1);
    d.push(d.at(1, end));
    d.lap(2);
    d.push(d.at(3, 0.0f));
    const Analysis a = d.finish();
    if (end <= kTrack + 30.0f) {
      EXPECT_EQ(laps_of(a), (std::vector<LapResult>{{1, true}, {2, true}}));
      EXPECT_EQ(a.unfinished_segments, 1u);
    } else {
      // Lap 1 is abandoned, and lap 2 is spoilt by it.
      EXPECT_EQ(laps_of(a), (std::vector<LapResult>{{2, false}}));
      EXPECT_EQ(a.unfinished_segments, 2u);
    }
  }
}

TEST(AnalysisBuilder, AGapOfMoreThanHalfASecondSpoilsTheLap) {
  struct Case {
    const char* name;
    double extra;    // s added before the frame
    bool at_line;    // before the frame that starts lap 2, else in the middle of lap 2
    std::vector<LapResult> laps;
  };
  const Case cases[] = {
      {"0.5 s mid-lap", 0.5 - kStep, false, {{1, true}, {2, true}, {3, true}}},
      {"0.51 s mid-lap", 0.51 - kStep, false, {{1, true}, {2, false}, {3, true}}},
      // A gap right at the line spoils the lap it closes and the one it opens.
      {"0.51 s at the line", 0.51 - kStep, true, {{1, false}, {2, false}, {3, true}}},
      {"0.5 s at the line", 0.5 - kStep, true, {{1, true}, {2, true}, {3, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive d;
    d.lap(1);
    if (c.at_line) {
      d.t += c.extra;
      d.lap(2);
    } else {
      d.part(2, 0.0f, 196.0f);
      d.t += c.extra;
      d.part(2, 200.0f, kLastDist);
    }
    d.lap(3);
    d.push(d.at(4, 0.0f));
    const Analysis a = d.finish();
    EXPECT_EQ(laps_of(a), c.laps);
    EXPECT_EQ(a.unfinished_segments, 1u);  // a gap spoils a lap but does not end it
  }
}

TEST(AnalysisBuilder, SessionChangeAbandonsTheLap) {
  Drive d;
  d.lap(1);
  d.session = 1;
  d.lap(2);
  d.lap(3);
  d.push(d.at(4, 0.0f));
  const Analysis a = d.finish();
  EXPECT_EQ(laps_of(a), (std::vector<LapResult>{{2, false}, {3, true}}));
  EXPECT_EQ(a.unfinished_segments, 2u);
  ASSERT_EQ(a.tyre_rows.size(), 2u);
  EXPECT_EQ(a.tyre_rows[0].session_num, 1);
  EXPECT_EQ(a.tyre_rows[1].session_num, 1);
}

TEST(AnalysisBuilder, OnlyTheNextLapNumberClosesALap) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t from;
    int32_t to;
    std::vector<LapResult> laps;
    uint64_t unfinished;
  };
  const Case cases[] = {
      {5, 6, {{5, true}, {6, true}}, 1},
      {5, 7, {{7, false}}, 2},  // lap 5 abandoned, lap 7 clean but spoilt by it
      {5, 4, {{4, false}}, 2},
      {kMax - 1, kMax, {{kMax - 1, true}}, 1},  // and the maximum itself is never closed
      {kMax, kMin, {{kMin, false}}, 2},         // the largest lap number has no successor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    Drive d;
    d.lap(c.from);
    d.lap(c.to);
    if (c.to != kMax) d.push(d.at(c.to + 1, 0.0f));
    const Analysis a = d.finish();
    EXPECT_EQ(laps_of(a), c.laps);
    EXPECT_EQ(a.unfinished_segments, c.unfinished);
  }
}

TEST(AnalysisBuilder, GoingBackMoreThanFiveMetresAbandonsTheLap) {
  for (const float back_to : {195.0f, 194.9f}) {
    SCOPED_TRACE(back_to);
    Drive d;
    d.lap(1);
    d.part(2, 0.0f, 200.0f);
    d.push(d.at(2, back_to));
    d.part(2, 204.0f, kLastDist);
    d.lap(3);
    d.push(d.at(4, 0.0f));
    const Analysis a = d.finish();
    if (back_to == 195.0f) {
      EXPECT_EQ(laps_of(a), (std::vector<LapResult>{{1, true}, {2, true}, {3, true}}));
      EXPECT_EQ(a.unfinished_segments, 1u);
    } else {
      EXPECT_EQ(laps_of(a), (std::vector<LapResult>{{1, true}, {2, false}, {3, true}}));
      EXPECT_EQ(a.unfinished_segments, 2u);
    }
  }
}

TEST(AnalysisBuilder, PitRoadAndNewIncidentsSpoilTheLap) {
  struct Case {
    const char* name;
    std::function<void(Drive&)> middle_of_lap_2;
  };
  const Case cases[] = {
      {"pit road", [](Drive& d) {
         sim::SimFrame f = d.at(2, 200.0f);
         f.player->on_pit_road = true;
         d.push(f);
       }},
      {"new incident", [](Drive& d) {
         d.incidents = 1;  // and it stays 1: lap 3 starts from it
         d.push(d.at(2, 200.0f));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive d;
    d.lap(1);
    d.part(2, 0.0f, 196.0f);
    c.middle_of_lap_2(d);
    d.part(2, 204.0f, kLastDist);
    d.lap(3);
    d.push(d.at(4, 0.0f));
    const Analysis a = d.finish();
    EXPECT_EQ(laps_of(a), (std::vector<LapResult>{{1, true}, {2, false}, {3, true}}));
    EXPECT_EQ(a.unfinished_segments, 1u);
  }
}

TEST(AnalysisBuilder, TheFrameThatClosesALapCountsForIt) {
  // An incident first seen on the frame that starts lap 2 belongs to lap 1.
  Drive d;
  d.lap(1);
  d.incidents = 3;
  d.lap(2);
  d.push(d.at(3, 0.0f));
  const Analysis a = d.finish();
  EXPECT_EQ(laps_of(a), (std::vector<LapResult>{{1, false}, {2, true}}));
}

TEST(AnalysisBuilder, LapTimeMustBeFiniteAndPositive) {
  struct Case {
    std::optional<float> reported;  // the simulator's last-lap time on the frame that closes lap 1
    bool valid;
    float lap_time;
  };
  const Case cases[] = {
      {95.5f, true, 95.5f},
      {std::nullopt, true, static_cast<float>(kStep * 99)},  // from the samples' times
      {0.0f, false, 0.0f},
      {-1.0f, false, -1.0f},
      {kInf, false, kInf},
      {kNaN, false, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported ? std::to_string(*c.reported) : "absent");
    Drive d;
    d.lap(1);
    d.lap_last_time = c.reported;
    d.push(d.at(2, 0.0f));
    d.lap_last_time.reset();
    d.part(2, kStride, kLastDist);
    d.push(d.at(3, 0.0f));
    const Analysis a = d.finish();
    ASSERT_EQ(a.laps.size(), 2u);
    EXPECT_EQ(a.laps[0].valid, c.valid);
    if (std::isnan(c.lap_time)) {
      EXPECT_TRUE(std::isnan(a.laps[0].lap_time));
    } else {
      EXPECT_EQ(a.laps[0].lap_time, c.lap_time);
    }
    EXPECT_TRUE(a.laps[1].valid);
    EXPECT_EQ(a.tyre_rows.size(), 2u);  // a lap closed invalid still has its tyre row
  }
}

TEST(AnalysisBuilder, WheelAverageTempsDivideInDoubleThenNarrow) {
  TyreSums sums;
  for (int i = 0; i < 13; ++i) {
    sums.temps[1][0] += 90.1f;
    sums.temps[1][1] += 80.0f;
    sums.temps[1][2] += 101.9f;
  }
  sums.temp_counts[1] = 13;
  sums.temps[3] = {3.0, 6.0, 9.0};
  sums.temp_counts[3] = 3;
  // Narrowing the sum first would give 90.09999 and 101.90001.
  EXPECT_EQ(wheel_average_temps(sums, 1), (std::array<float, 3>{90.1f, 80.0f, 101.9f}));
  EXPECT_EQ(wheel_average_temps(sums, 3), (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
}

sim::TyreCorner surface(float left, float middle, float right) {
  sim::TyreCorner c;
  c.surface_temp = sim::TyreTriple{left, middle, right};
  return c;
}

TEST(AnalysisBuilder, TyreAveragesPerLapInnerSideByWheel) {
  // Lap 1 and lap 2 run 14 frames each (every 30 m). The frame that starts lap 2 reads 10/20/30
  // on every wheel, and the frame that starts lap 3 reads 500: the first belongs to lap 2, the
  // second to no closed lap.
  Drive d;
  d.decorate = [](sim::SimFrame& f, size_t) {
    auto& tyres = f.player->tyres;
    if (f.player->lap_dist == 0.0f && f.player->lap > 1) {
      const float v = f.player->lap == 2 ? 10.0f : 500.0f;
      for (sim::TyreCorner& t : tyres) t = surface(v, v + 10.0f, v + 20.0f);
      return;
    }
    tyres[0] = surface(70.0f, 80.0f, 90.1f);  // LF: the right side is the inner one
    tyres[1] = surface(50.0f, 60.0f, 70.0f);  // RF: the left side is the inner one
    tyres[2] = surface(71.0f, 81.0f, 91.0f);  // LR
    tyres[3] = surface(51.0f, 61.0f, 71.0f);  // RR
  };
  for (int32_t lap = 1; lap <= 2; ++lap) {
    for (float dist = 0.0f; dist <= 390.0f; dist += 30.0f) d.push(d.at(lap, dist));
  }
  d.push(d.at(3, 0.0f));
  const Analysis a = d.finish();
  ASSERT_EQ(a.tyre_rows.size(), 2u);

  const LapTyreRow& first = a.tyre_rows[0];
  EXPECT_EQ(first.wheels[0].temps, (std::array<float, 3>{90.1f, 80.0f, 70.0f}));
  EXPECT_EQ(first.wheels[1].temps, (std::array<float, 3>{50.0f, 60.0f, 70.0f}));
  EXPECT_EQ(first.wheels[2].temps, (std::array<float, 3>{91.0f, 81.0f, 71.0f}));
  EXPECT_EQ(first.wheels[3].temps, (std::array<float, 3>{51.0f, 61.0f, 71.0f}));
  EXPECT_EQ(first.session_num, 0);

  // Lap 2: one sample of 10/20/30 and thirteen of the usual values, summed in double.
  auto mean = [](float line_value, float usual) {
    double sum = line_value;
    for (int i = 0; i < 13; ++i) sum += usual;
    return static_cast<float>(sum / 14.0);
  };
  const LapTyreRow& second = a.tyre_rows[1];
  EXPECT_EQ(second.wheels[0].temps, (std::array<float, 3>{mean(30.0f, 90.1f), mean(20.0f, 80.0f), mean(10.0f, 70.0f)}));
  EXPECT_EQ(second.wheels[1].temps, (std::array<float, 3>{mean(10.0f, 50.0f), mean(20.0f, 60.0f), mean(30.0f, 70.0f)}));
  for (const LapTyreRow& row : a.tyre_rows) {
    for (const WheelTyreAverage& w : row.wheels) EXPECT_FALSE(w.pressure);
  }
}

TEST(AnalysisBuilder, OnlyCompleteTemperaturesAndPositivePressuresAreAveraged) {
  const std::optional<float> lf_pressures[] = {200.0f, 0.0f, -5.0f, kNaN, kInf, 210.0f, std::nullopt};
  Drive d;
  d.decorate = [&](sim::SimFrame& f, size_t i) {
    auto& tyres = f.player->tyres;
    tyres[0] = surface(70.0f, 80.0f, 90.0f);
    if (i % 2 == 1) tyres[0] = surface(70.0f, kNaN, 1000.0f);  // one side unreadable: no sample
    tyres[0].pressure = lf_pressures[i % 7];
    tyres[1].pressure = 0.0f;                        // never usable
    tyres[2] = surface(kInf, 80.0f, 90.0f);          // never complete
    tyres[2].pressure = 150.0f;
    // RR: nothing at all
  };
  // 14 frames in lap 1: every pressure of the list twice.
  for (float dist = 0.0f; dist <= 390.0f; dist += 30.0f) d.push(d.at(1, dist));
  d.push(d.at(2, 0.0f));
  const Analysis a = d.finish();
  ASSERT_EQ(a.tyre_rows.size(), 1u);
  const LapTyreRow& row = a.tyre_rows[0];
  EXPECT_EQ(row.wheels[0].temps, (std::array<float, 3>{90.0f, 80.0f, 70.0f}));
  EXPECT_EQ(row.wheels[0].pressure, 205.0f);
  EXPECT_FALSE(row.wheels[1].pressure);
  EXPECT_FALSE(row.wheels[1].temps);
  EXPECT_FALSE(row.wheels[2].temps);
  EXPECT_EQ(row.wheels[2].pressure, 150.0f);
  EXPECT_FALSE(row.wheels[3].temps);
  EXPECT_FALSE(row.wheels[3].pressure);
}

TEST(AnalysisBuilder, EndOfInputCountsTheOpenLap) {
  {
    Analysis a = AnalysisBuilder().finish();
    EXPECT_TRUE(a.laps.empty());
    EXPECT_EQ(a.unfinished_segments, 0u);
  }
  {
    // Only unusable frames: nothing was begun.
    AnalysisBuilder b;
    sim::SimFrame f = plain_frame(kTrack);
    f.player->on_track = false;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.push(f));
    EXPECT_EQ(b.frames_seen(), 3u);
    const Analysis a = std::move(b).finish();
    EXPECT_EQ(a.unfinished_segments, 0u);
  }
  {
    Drive d;
    d.part(1, 0.0f, 200.0f);
    EXPECT_EQ(d.builder.frames_seen(), 51u);
    const Analysis a = d.finish();
    EXPECT_TRUE(a.laps.empty());
    EXPECT_TRUE(a.tyre_rows.empty());
    EXPECT_EQ(a.unfinished_segments, 1u);
  }
}

TEST(AnalysisBuilder, LabelsComeFromTheFirstFrame) {
  struct Case {
    const char* display;
    const char* name;
    const char* config;
    const char* label;
  };
  const Case cases[] = {
      {"Circuit de Spa-Francorchamps", "spa", "", "Circuit de Spa-Francorchamps"},
      {"", "spa", "Endurance", "spa \u00b7 Endurance"},
      {"Spa", "spa", "Grand Prix", "Spa \u00b7 Grand Prix"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    AnalysisBuilder b;
    sim::SimFrame first = plain_frame(kTrack);
    first.track_display_name = c.display;
    first.track_name = c.name;
    first.track_config_name = c.config;
    first.player_car = sim::PlayerCar{};
    first.player_car->car_name = "Porsche 911 GT3 R";
    sim::SimFrame later = plain_frame(kTrack);
    later.track_display_name = "Other";
    later.player_car = sim::PlayerCar{};
    later.player_car->car_name = "Other car";
    EXPECT_TRUE(b.push(first));
    EXPECT_TRUE(b.push(later));
    const Analysis a = std::move(b).finish();
    EXPECT_EQ(a.track_label, c.label);
    EXPECT_EQ(a.car, "Porsche 911 GT3 R");
  }

  // No car on the first frame: none, even if a later frame has one.
  AnalysisBuilder b;
  sim::SimFrame later = plain_frame(kTrack);
  later.player_car = sim::PlayerCar{};
  later.player_car->car_name = "Other car";
  EXPECT_TRUE(b.push(plain_frame(kTrack)));
  EXPECT_TRUE(b.push(later));
  EXPECT_EQ(std::move(b).finish().car, "");

  // A first frame that fails the track check still names the session.
  AnalysisBuilder refused;
  sim::SimFrame bad = plain_frame(99.0f);
  bad.track_name = "short";
  EXPECT_FALSE(refused.push(bad));
  EXPECT_EQ(std::move(refused).finish().track_label, "short");
}

}  // namespace
}  // namespace revaz::app
