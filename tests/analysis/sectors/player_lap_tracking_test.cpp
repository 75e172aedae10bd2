/*
 * Checks how a SectorProcessor follows the player's own laps frame by frame, and how a
 * LiveDeltaTracker works by itself. Each processor test builds a PlayerLaps from the shared
 * session frame, feeds its first frame, drives it to a lap and distance, spoils or alters exactly
 * one stepped frame, and then reads marks, cleanliness flags, the validated-lap count, personal
 * bests and their traces. Because only one frame differs from a clean run, each expectation can be
 * pinned to that frame. The delta tests skip the processor: they reset a tracker with kStarts and
 * feed bare frames built by delta_frame through feed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/sectors/live_delta.h"
#include "analysis/sectors/sector_processor.h"
#include "support/sector_frames.h"

namespace revaz::analysis {
namespace {

using test::drive;
using test::into;
using test::kAbsent;
using test::kLapSectors;
using test::kLength;
using test::kStarts;
using test::kStep;
using test::kTick;
using test::PlayerLaps;
using test::session;
using test::times_of;

// Non-finite values go in as distances, speeds, fractions, deltas, lap times and track lengths, so
// each test shows that such a value is treated as unusable and is not just compared.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The next frame with the player's distance along the lap moved by `metres` (its fraction stays).
void distance_off(SectorProcessor& p, PlayerLaps& laps, float metres) {
  // Only lap_dist is shifted and lap_dist_pct is left alone, so the frame's two positions disagree
  // by exactly `metres`.
  sim::SimFrame f = laps.step(kStep, kTick);
  f.player->lap_dist += metres;
  p.update(f);
}

// On to the line that starts lap 2, driving lap 1 clean and timed but throwing its trace away
// mid-lap, so that lap 1's cleanliness and marks are still unused there.
void untraced_lap_one(SectorProcessor& p, PlayerLaps& laps) {
  // Lap 1 keeps its timing and stays clean but loses its trace. So when a later test reaches a
  // best, it can only come from a lap whose trace survived.
  drive(p, laps, 1, 495.0);
  distance_off(p, laps, 31.0f);
  drive(p, laps, 2, 0.0);
}

// True for an empty list as well, since the loop then never finds a set mark.
bool none_set(const std::vector<std::optional<SectorMark>>& marks) {
  for (const auto& m : marks) {
    if (m) return false;
  }
  return true;
}

// One bad frame in the middle of a clean lap 2, after a clean lap 1, for every way the player
// sample can be unusable.
TEST(PlayerLapInvalidSample, DropsTheLapInProgressAndBothCleanlinessFlags) {
  struct Case {
    const char* name;
    std::function<void(sim::SimFrame&)> spoil;
  };
  const std::vector<Case> cases = {
      {"in the garage", [](sim::SimFrame& f) { f.player->in_garage = true; }},
      {"off track", [](sim::SimFrame& f) { f.player->on_track = false; }},
      {"no player telemetry", [](sim::SimFrame& f) { f.player.reset(); }},
      {"lap -1", [](sim::SimFrame& f) { f.player->lap = -1; }},
      {"lap fraction -1", [](sim::SimFrame& f) { f.player->lap_dist_pct = -1.0f; }},
      // Just below 0 is the line a moment ahead (as the simulator counts a lap); not 31 m.
      {"lap fraction 31 m below the line", [](sim::SimFrame& f) { f.player->lap_dist_pct = -0.031f; }},
      {"lap fraction not a number", [](sim::SimFrame& f) { f.player->lap_dist_pct = kNaN; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh processor and laps for each case keep flags and marks from one case out of the next.
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    untraced_lap_one(p, laps);
    drive(p, laps, 2, 300.0);
    // These preconditions make sure that any change seen after the spoilt frame comes from that
    // frame alone.
    ASSERT_TRUE(p.bests().lap_clean);
    ASSERT_TRUE(p.bests().previous_lap_clean);
    ASSERT_TRUE(p.current_marks()[0].has_value());
    ASSERT_EQ(p.current_lap(), std::optional<int32_t>(2));

    sim::SimFrame f = laps.step(kStep, kTick);
    c.spoil(f);
    p.update(f);
    // The running lap is forgotten entirely: its marks are gone, there is no current lap number,
    // and both the current and the previous cleanliness flags drop.
    EXPECT_TRUE(none_set(p.current_marks()));
    EXPECT_FALSE(p.current_lap().has_value());
    EXPECT_FALSE(p.bests().lap_clean);
    EXPECT_FALSE(p.bests().previous_lap_clean);
    // The completed lap's marks are not touched.
    EXPECT_EQ(p.previous_lap(), std::optional<int32_t>(1));
    EXPECT_EQ(times_of(p.previous_marks()), kLapSectors);

    // Lap 2 is lost; recording starts over and lap 3 counts.
    drive(p, laps, 3, 0.0);
    EXPECT_EQ(p.validated_laps(), 0u);
    drive(p, laps, 4, 0.0);
    EXPECT_EQ(p.validated_laps(), 1u);
  }
}

TEST(PlayerLapCleanliness, AnIncidentOrAMomentOnPitRoadSpoilsTheLapFromThatFrameOn) {
  struct Case {
    const char* name;
    std::function<void(SectorProcessor&, PlayerLaps&)> spoil;
    std::vector<double> marks;  // of the spoilt lap, as rotated at its end
  };
  const std::vector<Case> cases = {
      {"an incident point",
       [](SectorProcessor& p, PlayerLaps& laps) {
         // The incident is written into the stored frame before stepping, so the stepped frame and
         // the ones after it carry it. The pit-road case changes only its own copy.
         laps.frame().player->my_incidents = 1;
         p.update(laps.step(kStep, kTick));
       },
       kLapSectors},
      // Pit road between two lines also leaves that sector untimed.
      {"a moment on pit road",
       [](SectorProcessor& p, PlayerLaps& laps) {
         sim::SimFrame f = laps.step(kStep, kTick);
         f.player->on_pit_road = true;
         p.update(f);
       },
       {6.25, kAbsent, 10.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    drive(p, laps, 2, 300.0);
    ASSERT_EQ(p.validated_laps(), 1u);
    ASSERT_TRUE(p.bests().lap_clean);

    c.spoil(p, laps);
    // The flag drops on the spoiling frame and stays down for the rest of the lap, even though the
    // frames after it are clean.
    EXPECT_FALSE(p.bests().lap_clean);
    drive(p, laps, 2, 995.0);
    EXPECT_FALSE(p.bests().lap_clean);

    // The marks are still recorded and rotated, but the lap is not counted.
    drive(p, laps, 3, 0.0);
    EXPECT_EQ(p.previous_lap(), std::optional<int32_t>(2));
    EXPECT_EQ(times_of(p.previous_marks()), c.marks);
    EXPECT_EQ(p.validated_laps(), 1u);
    EXPECT_TRUE(p.bests().lap_clean);
    drive(p, laps, 4, 0.0);
    EXPECT_EQ(p.validated_laps(), 2u);
  }
}

// In a replay every mark and sector time is still recorded, but no lap is ever clean or counted.
TEST(PlayerLapCleanliness, AReplayRecordsMarksButNeverACleanLap) {
  sim::SimFrame base = session();
  base.is_replay = true;
  SectorProcessor p(std::nullopt);
  PlayerLaps laps(base, kLength, 0, 900.0, 100.0);
  p.update(laps.frame());
  drive(p, laps, 3, 0.0);
  EXPECT_EQ(p.previous_lap(), std::optional<int32_t>(2));
  EXPECT_EQ(times_of(p.previous_marks()), kLapSectors);
  EXPECT_FALSE(p.bests().lap_clean);
  EXPECT_EQ(p.validated_laps(), 0u);
}

// A two-second gap gets the step rejected. Whether the running marks survive depends only on
// whether the rejected frame reports the same lap number.
TEST(PlayerLapCrossingReset, KeepsTheMarksOfTheSameLapAndClearsThemForANewLapNumber) {
  struct Case {
    const char* name;
    int32_t lap;  // the lap number the rejected step reports
    bool keeps_marks;
  };
  const std::vector<Case> cases = {
      {"within the same lap", 1, true},
      {"into a new lap number", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    drive(p, laps, 1, 300.0);
    ASSERT_EQ(times_of(p.current_marks()), (std::vector<double>{6.25, kAbsent, kAbsent}));
    ASSERT_TRUE(p.bests().lap_clean);

    // Two seconds without a frame: the step is rejected.
    laps.frame().session_time += 2.0;
    sim::SimFrame f = laps.step(kStep, kTick);
    f.player->lap = c.lap;
    p.update(f);
    // In both cases the processor takes the reported lap number, and both cleanliness flags drop.
    EXPECT_EQ(p.current_marks()[0].has_value(), c.keeps_marks);
    EXPECT_EQ(p.current_lap(), std::optional<int32_t>(c.lap));
    EXPECT_FALSE(p.bests().lap_clean);
    EXPECT_FALSE(p.bests().previous_lap_clean);
  }
}

// The first mark, kept through the gap, is rotated with lap 1. The sector in which the gap fell
// stays untimed, and the last sector is timed again from the line after it.
TEST(PlayerLapCrossingReset, AKeptMarkIsRotatedWithTheLapAndTheSectorAfterTheResetIsUntimed) {
  SectorProcessor p(std::nullopt);
  PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
  p.update(laps.frame());
  drive(p, laps, 1, 300.0);
  laps.frame().session_time += 2.0;
  drive(p, laps, 2, 0.0);
  EXPECT_EQ(p.previous_lap(), std::optional<int32_t>(1));
  EXPECT_EQ(times_of(p.previous_marks()), (std::vector<double>{6.25, kAbsent, 10.0}));
  EXPECT_EQ(p.validated_laps(), 0u);
}

// A best and its trace are kept separately. A new best clears the old trace at once, and the slot
// is refilled only when a valid trace of the best-setting lap closes.
TEST(PlayerLapPersonalBests, ASectorTraceComesOnlyFromAValidTraceOfTheLapThatSetTheBest) {
  struct Case {
    const char* name;
    bool lap_five_traced;
  };
  for (const Case& c : {Case{"lap 5 traced", true}, Case{"lap 5's trace thrown away", false}}) {
    SCOPED_TRACE(c.name);
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(session(), kLength, 3, 900.0, 100.0);
    p.update(laps.frame());
    drive(p, laps, 5, 0.0);
    // Lap 4 set every personal best and its trace cut them all. The trace ends at metre 999,
    // which the last frame before the line (995 m) stands for.
    const std::vector<double> durations = {6.25, 8.75, 9.875};
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_TRUE(p.personal_bests()[i].has_value());
      EXPECT_EQ(p.personal_bests()[i]->lap, 4);
      ASSERT_TRUE(p.pb_traces()[i].has_value());
      EXPECT_EQ(p.pb_traces()[i]->reference_time, kLapSectors[i]);
      EXPECT_NEAR(p.pb_traces()[i]->duration, durations[i], 1e-4);
    }
    EXPECT_EQ(p.pb_traces()[1]->first_metre, 250u);

    // Lap 5 beats sector 2 (index 1): the old trace no longer belongs to the best.
    drive(p, laps, 5, 250.0);
    // The last argument is the time per frame, as with kFast below; at this pace sector 2 comes
    // out at 6.5625 s.
    drive(p, laps, 5, 600.0, 0.09375);
    ASSERT_TRUE(p.personal_bests()[1].has_value());
    EXPECT_EQ(p.personal_bests()[1]->time, 6.5625);
    EXPECT_EQ(p.personal_bests()[1]->lap, 5);
    // The best has already moved to lap 5, but lap 5's trace only exists once the lap closes, so
    // for now the slot is empty.
    EXPECT_FALSE(p.pb_traces()[1].has_value());
    if (!c.lap_five_traced) {
      // Lap 5 keeps its timing but loses its trace through the 31 m jump, so its best has nothing
      // to fill the slot with.
      drive(p, laps, 5, 695.0);
      distance_off(p, laps, 31.0f);
    }
    drive(p, laps, 6, 0.0);
    EXPECT_EQ(p.pb_traces()[1].has_value(), c.lap_five_traced);
    if (c.lap_five_traced) {
      EXPECT_EQ(p.pb_traces()[1]->reference_time, 6.5625);
      EXPECT_NEAR(p.pb_traces()[1]->duration, 6.5625, 1e-4);
      EXPECT_EQ(p.pb_traces()[1]->first_metre, 250u);
    }
    // Lap 5 did not beat sectors 1 and 3, so their traces from lap 4 keep lap 4's times.
    EXPECT_EQ(p.pb_traces()[0]->reference_time, 6.25);
    EXPECT_EQ(p.pb_traces()[2]->reference_time, 10.0);
    if (c.lap_five_traced) continue;

    // A later best in that sector with a valid trace fills it.
    drive(p, laps, 6, 250.0);
    drive(p, laps, 6, 600.0, kTick / 2);
    drive(p, laps, 7, 0.0);
    ASSERT_TRUE(p.pb_traces()[1].has_value());
    EXPECT_EQ(p.pb_traces()[1]->reference_time, 4.375);
    EXPECT_NEAR(p.pb_traces()[1]->duration, 4.375, 1e-4);
  }
}

TEST(PlayerLapTrace, ALapOfMoreThan120000FramesGetsNoTraceAndTheNextLapRecordsAgain) {
  // 1/128 m per frame: a lap of 937.5 m takes exactly 120,000 frames, one 1/128 m longer one more.
  constexpr double kCrawl = 1.0 / 128.0;
  struct Case {
    const char* name;
    float length;
    bool traced;
  };
  const std::vector<Case> cases = {
      {"120,000 frames", 937.5f, true},
      {"120,001 frames", 937.5078125f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(test::sector_session_frame(c.length, kStarts, false), c.length, 0, c.length - 10.0, 100.0);
    p.update(laps.frame());
    // into(p) hands each generated frame to p, so the whole lap is crawled at kCrawl metres per
    // frame.
    laps.drive_to(2, 0.0, kCrawl, 0.001, into(p));
    // The two cases differ by one frame. The longer lap still gets every sector mark but no trace,
    // and the next lap is counted either way, so the count goes up by one in both cases.
    EXPECT_EQ(p.validated_laps(), c.traced ? 1u : 0u);
    EXPECT_EQ(p.previous_lap(), std::optional<int32_t>(1));
    for (const auto& mark : p.previous_marks()) EXPECT_TRUE(mark.has_value());

    drive(p, laps, 3, 0.0);
    EXPECT_EQ(p.validated_laps(), c.traced ? 2u : 1u);
  }
}

// Positions and speeds that can't be trusted cost only the trace: the sector marks still match
// kLapSectors.
TEST(PlayerLapTrace, ADistanceOffTheFractionByMoreThan30MetresThrowsTheTraceAwayButNotTheTiming) {
  struct Case {
    const char* name;
    std::function<void(sim::SimFrame&)> change;  // at 500 m, where the fraction is exact
    bool counted;
  };
  const std::vector<Case> cases = {
      {"30 m ahead", [](sim::SimFrame& f) { f.player->lap_dist += 30.0f; }, true},
      {"31 m ahead", [](sim::SimFrame& f) { f.player->lap_dist += 31.0f; }, false},
      {"31 m behind", [](sim::SimFrame& f) { f.player->lap_dist -= 31.0f; }, false},
      {"a distance that is not a number", [](sim::SimFrame& f) { f.player->lap_dist = kNaN; }, false},
      {"a speed that is not a number", [](sim::SimFrame& f) { f.player->speed = kNaN; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    drive(p, laps, 1, 495.0);
    sim::SimFrame f = laps.step(kStep, kTick);
    c.change(f);
    // One such frame at 500 m is enough. The 30 m case shows that a gap of exactly 30 m is still
    // accepted.
    p.update(f);
    drive(p, laps, 2, 0.0);
    EXPECT_EQ(times_of(p.previous_marks()), kLapSectors);
    EXPECT_EQ(p.validated_laps(), c.counted ? 1u : 0u);
    drive(p, laps, 3, 0.0);
    EXPECT_EQ(p.validated_laps(), c.counted ? 2u : 1u);
  }
}

// Each of these lengths counts as having no valid track length. Personal bests are still set, but
// no trace is kept and no lap is validated.
TEST(PlayerLapTrace, WithoutAValidTrackLengthSectorsAreTimedButNoLapIsRecorded) {
  for (const std::optional<float> length : {std::optional<float>(), std::optional<float>(99.0f),
                                            std::optional<float>(100001.0f), std::optional<float>(kInf)}) {
    SCOPED_TRACE(length ? std::to_string(*length) : "none");
    sim::SimFrame base = session();
    base.track_length_m = length;
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(base, kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    drive(p, laps, 3, 0.0);
    EXPECT_EQ(p.previous_lap(), std::optional<int32_t>(2));
    EXPECT_EQ(times_of(p.previous_marks()), kLapSectors);
    for (const auto& pb : p.personal_bests()) EXPECT_TRUE(pb.has_value());
    for (const auto& trace : p.pb_traces()) EXPECT_FALSE(trace.has_value());
    EXPECT_EQ(p.validated_laps(), 0u);
  }
}

// Without a track length, the step is judged as a fraction of the lap instead of as a speed.
TEST(PlayerLapTrace, WithoutATrackLengthAStepOfMoreThan5PercentOfTheLapIsRejected) {
  // 60 m in half a second: fine at 120 m/s on a 1000 m track, but 6 % of a lap of unknown length.
  for (const std::optional<float> length : {std::optional<float>(kLength), std::optional<float>()}) {
    SCOPED_TRACE(length ? "with a length" : "without a length");
    sim::SimFrame base = session();
    base.track_length_m = length;
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(base, kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    drive(p, laps, 1, 300.0);
    ASSERT_TRUE(p.bests().lap_clean);
    p.update(laps.step(60.0, 0.5));
    // Only the cleanliness flag reacts. The first sector mark survives the rejected step.
    EXPECT_EQ(p.bests().lap_clean, length.has_value());
    EXPECT_TRUE(p.current_marks()[0].has_value());
  }
}

// A trace is only paired with the marks rotated for that same lap. If it were paired with the
// previous lap's marks, the bests would show lap 1's kLapSectors instead of lap_two.
TEST(PlayerLapTrace, ATraceGoesToTheBestsOnlyWithTheMarksOfItsOwnLap) {
  // Lap 2 at twice the pace of lap 1.
  const std::vector<double> lap_two = {3.125, 4.375, 5.0};
  constexpr double kFast = kTick / 2;
  struct Case {
    const char* name;
    std::function<void(SectorProcessor&, PlayerLaps&)> end_of_lap_two;  // from 990 m to the line
    uint64_t counted;
  };
  // The simulator may count the next lap one frame before the car reaches the line.
  const auto early_lap = [](SectorProcessor& p, PlayerLaps& laps) {
    sim::SimFrame f = laps.step(kStep, kFast);
    f.player->lap = 3;
    f.cars[0].lap = 3;
    p.update(f);
    // Lap 2's trace is back, lap 2's marks are not rotated yet: nothing goes to the bests.
    EXPECT_EQ(p.validated_laps(), 0u);
    EXPECT_EQ(p.previous_lap(), std::optional<int32_t>(1));
  };
  const std::vector<Case> cases = {
      {"the lap number and the line on one frame",
       [](SectorProcessor& p, PlayerLaps& laps) { drive(p, laps, 3, 0.0, kFast); }, 1},
      {"the lap number a frame before the line",
       [&](SectorProcessor& p, PlayerLaps& laps) {
         early_lap(p, laps);
         drive(p, laps, 3, 0.0, kFast);
       },
       1},
      {"the lap number a frame before the line, then off track at it",
       [&](SectorProcessor& p, PlayerLaps& laps) {
         early_lap(p, laps);
         sim::SimFrame f = laps.step(kStep, kFast);
         f.player->on_track = false;
         p.update(f);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectorProcessor p(std::nullopt);
    PlayerLaps laps(session(), kLength, 0, 900.0, 100.0);
    p.update(laps.frame());
    // Lap 1 is clean and timed but has no trace, so any lap counted here must be lap 2 with its
    // own marks.
    untraced_lap_one(p, laps);
    ASSERT_EQ(p.validated_laps(), 0u);
    ASSERT_TRUE(p.bests().previous_lap_clean);
    ASSERT_EQ(times_of(p.previous_marks()), kLapSectors);

    drive(p, laps, 2, 990.0, kFast);
    c.end_of_lap_two(p, laps);
    // Going off track at the line spoils lap 2 after its trace came back early. Nothing is
    // counted, and no session-best sectors are set.
    EXPECT_EQ(p.validated_laps(), c.counted);
    if (c.counted > 0) {
      EXPECT_EQ(p.bests().session_best_sectors, lap_two);
      ASSERT_TRUE(p.bests().last_lap != nullptr);
      EXPECT_EQ(p.bests().last_lap->best_lap.sectors, lap_two);
    } else {
      EXPECT_TRUE(p.bests().session_best_sectors.empty());
    }
    // Driving on into lap 3 does not count lap 2 late.
    drive(p, laps, 3, 500.0);
    EXPECT_EQ(p.validated_laps(), c.counted);
  }
}

// At the line the frame reports fraction 1.0 while still on lap 2. The processor ends the lap and
// records no player sample, but the delta tracker still uses the frame.
TEST(PlayerLapLiveDelta, AFractionOfExactlyOneFeedsTheDeltaButIsNoPlayerSample) {
  SectorProcessor p(std::nullopt);
  PlayerLaps laps(session(), kLength, 1, 900.0, 100.0);
  p.update(laps.frame());
  drive(p, laps, 2, 990.0);
  ASSERT_EQ(p.current_lap(), std::optional<int32_t>(2));

  sim::SimFrame before_line = laps.step(kStep, kTick);
  before_line.player->lap_current_time = 24.0f;
  before_line.player->delta_to_best = 0.5f;
  p.update(before_line);
  sim::SimFrame at_one = laps.step(kStep, kTick);
  at_one.player->lap = 2;
  at_one.player->lap_dist = 1000.0f;
  at_one.player->lap_dist_pct = 1.0f;
  at_one.player->lap_current_time = 24.125f;
  at_one.player->delta_to_best = 0.5f;
  p.update(at_one);
  // The running lap and its marks are cleared on this frame, before the next frame arrives.
  EXPECT_FALSE(p.current_lap().has_value());
  EXPECT_TRUE(none_set(p.current_marks()));

  sim::SimFrame next = laps.step(kStep, kTick);
  next.player->lap_current_time = 0.125f;
  next.player->delta_to_best = 0.5f;
  p.update(next);
  // The lap compared with: 24.125 s to the line, 0.125 s on to now, less the 0.5 s of delta.
  ASSERT_TRUE(p.live_delta().reference_lap_time().has_value());
  EXPECT_DOUBLE_EQ(*p.live_delta().reference_lap_time(), 23.625);
  // The boundary is the line itself, so the delta measured since it is zero.
  EXPECT_EQ(p.live_delta().delta_since_boundary(), std::optional<double>(0.0));
}

// Only session time and the player's lap, fraction, lap time and delta are set. Every other field
// keeps its default.
sim::SimFrame delta_frame(double session_time, int32_t lap, float fraction, float lap_time, float delta) {
  sim::SimFrame f;
  f.session_time = session_time;
  sim::PlayerTelemetry& p = f.player.emplace();
  p.lap = lap;
  p.lap_dist_pct = fraction;
  p.lap_current_time = lap_time;
  p.delta_to_best = delta;
  return f;
}

// The frame must carry player telemetry, since it is dereferenced here unchecked.
void feed(LiveDeltaTracker& t, const sim::SimFrame& f) { t.update(f, *f.player); }

// Going by the comments, reset(kStarts) gives two inner lines, at fractions 0.25 and 0.6.
TEST(PlayerLapLiveDelta, InnerLinesGetTheComparedLapsSplitAndTheDeltaIsMeasuredFromTheLastLine) {
  LiveDeltaTracker t;
  t.reset(kStarts);
  ASSERT_EQ(t.reference_splits().size(), 2u);
  feed(t, delta_frame(100.0, 3, 0.2f, 10.0f, 0.4f));
  EXPECT_FALSE(t.delta_since_boundary().has_value());

  // Line 0.25 halfway between the samples: the compared lap was at 10 - 0.4 and 15 - 0.6 s.
  feed(t, delta_frame(105.0, 3, 0.3f, 15.0f, 0.6f));
  ASSERT_TRUE(t.reference_splits()[0].has_value());
  EXPECT_NEAR(*t.reference_splits()[0], 12.0, 1e-5);
  EXPECT_FALSE(t.reference_splits()[1].has_value());
  ASSERT_TRUE(t.boundary_delta().has_value());
  EXPECT_NEAR(*t.boundary_delta(), 0.5, 1e-6);
  ASSERT_TRUE(t.delta_since_boundary().has_value());
  EXPECT_NEAR(*t.delta_since_boundary(), 0.1, 1e-6);

  // Line 0.6 three quarters of the way.
  feed(t, delta_frame(110.0, 3, 0.7f, 30.0f, 1.0f));
  ASSERT_TRUE(t.reference_splits()[1].has_value());
  EXPECT_NEAR(*t.reference_splits()[1], 25.35, 1e-5);
  EXPECT_NEAR(*t.boundary_delta(), 0.9, 1e-6);
  EXPECT_NEAR(*t.delta_since_boundary(), 0.1, 1e-6);

  // No line: the boundary stays and the delta since it grows.
  feed(t, delta_frame(111.0, 3, 0.75f, 32.0f, 1.2f));
  EXPECT_NEAR(*t.boundary_delta(), 0.9, 1e-6);
  EXPECT_NEAR(*t.delta_since_boundary(), 0.3, 1e-6);

  // Backwards: no boundary any more; the splits stay.
  feed(t, delta_frame(112.0, 3, 0.74f, 33.0f, 1.3f));
  EXPECT_FALSE(t.boundary_delta().has_value());
  EXPECT_FALSE(t.delta_since_boundary().has_value());
  EXPECT_TRUE(t.reference_splits()[0].has_value());
  EXPECT_FALSE(t.reference_lap_time().has_value());
}

TEST(PlayerLapLiveDelta, ALapChangeGivesTheComparedLapsTime) {
  struct Case {
    const char* name;
    sim::SimFrame now;
    std::optional<double> reference_lap_time;
    std::optional<double> since_boundary;
  };
  // From 0.95 of lap 3 at 60 s into the lap with 0.5 s of delta, at session time 1000.
  const std::vector<Case> cases = {
      // 60 + 2 - 1 = 61 s for lap 3, less its 0.5 s of delta.
      {"into the next lap", delta_frame(1002.0, 4, 0.02f, 1.0f, -0.25f), 60.5, 0.0},
      {"a lap time that would not be positive", delta_frame(1002.0, 4, 0.02f, 62.0f, -0.25f), std::nullopt, 0.0},
      {"two laps on", delta_frame(1002.0, 5, 0.02f, 1.0f, -0.25f), std::nullopt, std::nullopt},
      {"past half of the next lap", delta_frame(1002.0, 4, 0.6f, 1.0f, -0.25f), std::nullopt, std::nullopt},
  };
  // Every case starts from the same sample at 0.95 of lap 3. The second case gives 60 + 2 - 62 = 0
  // s, which is not positive, so there is no lap time, yet the boundary is still set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveDeltaTracker t;
    t.reset(kStarts);
    feed(t, delta_frame(1000.0, 3, 0.95f, 60.0f, 0.5f));
    feed(t, c.now);
    // Going two laps on, or past half of the next lap, gives neither a lap time nor a boundary.
    EXPECT_EQ(t.reference_lap_time(), c.reference_lap_time);
    EXPECT_EQ(t.delta_since_boundary(), c.since_boundary);
  }
}

TEST(PlayerLapLiveDelta, AnUnusableSampleForgetsThePreviousOne) {
  struct Case {
    const char* name;
    std::function<void(sim::PlayerTelemetry&)> change;
    bool usable;
  };
  const std::vector<Case> cases = {
      {"as is", [](sim::PlayerTelemetry&) {}, true},
      {"no lap time", [](sim::PlayerTelemetry& p) { p.lap_current_time.reset(); }, false},
      {"no delta", [](sim::PlayerTelemetry& p) { p.delta_to_best.reset(); }, false},
      {"a delta that is not a number", [](sim::PlayerTelemetry& p) { p.delta_to_best = kNaN; }, false},
      {"an infinite lap time", [](sim::PlayerTelemetry& p) { p.lap_current_time = kInf; }, false},
      {"a fraction above 1", [](sim::PlayerTelemetry& p) { p.lap_dist_pct = 1.01f; }, false},
      {"a negative fraction", [](sim::PlayerTelemetry& p) { p.lap_dist_pct = -0.01f; }, false},
      {"on pit road", [](sim::PlayerTelemetry& p) { p.on_pit_road = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveDeltaTracker t;
    t.reset(kStarts);
    feed(t, delta_frame(100.0, 3, 0.1f, 5.0f, 0.1f));
    sim::SimFrame middle = delta_frame(101.0, 3, 0.2f, 10.0f, 0.2f);
    c.change(*middle.player);
    feed(t, middle);
    // Line 0.25 lies between this sample and the one before.
    feed(t, delta_frame(102.0, 3, 0.3f, 15.0f, 0.3f));
    EXPECT_EQ(t.reference_splits()[0].has_value(), c.usable);
    EXPECT_EQ(t.delta_since_boundary().has_value(), c.usable);
  }

  // With a single sector there is no delta to follow.
  LiveDeltaTracker single;
  // With only the start line there are no inner lines, and even a lap change gives no compared lap
  // time.
  single.reset(std::vector<float>{0.0f});
  EXPECT_TRUE(single.reference_splits().empty());
  feed(single, delta_frame(1000.0, 3, 0.95f, 60.0f, 0.5f));
  feed(single, delta_frame(1002.0, 4, 0.02f, 1.0f, 0.5f));
  EXPECT_FALSE(single.reference_lap_time().has_value());
}

}  // namespace
}  // namespace revaz::analysis
