// The adapter fed synthetic layouts, session texts and samples: which events give frames, the
// focus car and when the player's part stays, the pit-road counts across frames, the selection
// and values of car entries, the player's and the session's per-sample fields, and frames that
// reuse their storage without carrying anything over from the previous sample.
#include "sim/iracing/iracing_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recording/byte_block.h"
#include "recording/stream_event.h"
#include "sim/iracing/pit_tracker.h"
#include "support/synthetic_telemetry.h"
#include "support/value_text.h"

namespace revaz::sim {
namespace {

using recording::StreamEvent;
using sdk::VarType;
using test::session_event;
using test::SyntheticChannel;
using test::SyntheticTelemetry;
using test::with;
using test::without;
using Channels = std::vector<SyntheticChannel>;

// These are fed in as channel values to exercise the range rules of the readers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Every per-car array in field_channels has this many elements, so cars 0 to 3 have a slot and any
// higher index has none.
constexpr uint64_t kSlots = 4;

using test::show;

// The session channels, the eleven required per-car arrays and CarIdxGear for four car slots
// (every car running on track, none on pit road), and a few of the player's channels.
Channels field_channels() {
  // PlayerCarIdx 0 makes car 0 the player, and CamCarIdx -1 points at no car. Track surface 3 and
  // lap fractions of 0.4 to 0.7 keep each car in the world with a lap position, which the focus
  // tests start from.
  return {
      {"SessionTime", VarType::Double, 1, {100.5}},
      {"SessionNum", VarType::Int, 1, {0}},
      {"PlayerCarIdx", VarType::Int, 1, {0}},
      {"CamCarIdx", VarType::Int, 1, {-1}},
      {"CarIdxLap", VarType::Int, kSlots, {3, 3, 3, 3}},
      {"CarIdxLapCompleted", VarType::Int, kSlots, {2, 2, 2, 2}},
      {"CarIdxLapDistPct", VarType::Float, kSlots, {0.4, 0.5, 0.6, 0.7}},
      {"CarIdxPosition", VarType::Int, kSlots, {1, 2, 3, 4}},
      {"CarIdxClassPosition", VarType::Int, kSlots, {1, 2, 3, 4}},
      {"CarIdxEstTime", VarType::Float, kSlots, {10, 20, 30, 40}},
      {"CarIdxF2Time", VarType::Float, kSlots, {0, 1, 2, 3}},
      {"CarIdxLastLapTime", VarType::Float, kSlots, {90, 91, 92, 93}},
      {"CarIdxBestLapTime", VarType::Float, kSlots, {89, 90, 91, 92}},
      {"CarIdxOnPitRoad", VarType::Bool, kSlots, {0, 0, 0, 0}},
      {"CarIdxTrackSurface", VarType::Int, kSlots, {3, 3, 3, 3}},
      {"CarIdxGear", VarType::Int, kSlots, {3, 3, 3, 3}},
      {"Speed", VarType::Float, 1, {42}},
      {"RPM", VarType::Float, 1, {6000}},
      {"Gear", VarType::Int, 1, {3}},
      {"Throttle", VarType::Float, 1, {0.5}},
      {"Clutch", VarType::Float, 1, {1}},
  };
}

// These are the same eleven names the car bindings require. The focus test removes each in turn.
const std::vector<std::string> kRequiredCarArrays = {
    "CarIdxLap",         "CarIdxLapCompleted", "CarIdxLapDistPct",  "CarIdxPosition",
    "CarIdxClassPosition", "CarIdxEstTime",    "CarIdxF2Time",      "CarIdxLastLapTime",
    "CarIdxBestLapTime", "CarIdxOnPitRoad",    "CarIdxTrackSurface"};

// One entry of the Drivers list; `extra` holds further keys, each line indented by three blanks.
std::string driver(int car_idx, const std::string& extra = "") {
  // For example, driver(2) gives UserName "Driver 2", UserID 1002 and CarNumber "2". Every driver
  // is in class 1.
  const std::string n = std::to_string(car_idx);
  return " - CarIdx: " + n + "\n   UserName: Driver " + n + "\n   UserID: " + std::to_string(1000 + car_idx) +
         "\n   CarNumber: " + n + "\n   CarClassID: 1\n" + extra;
}

// Lists the four drivers in car-index order, matching the four array slots.
const std::string kFourDrivers = driver(0) + driver(1) + driver(2) + driver(3);
// Both sessions are races with no ResultsPositions, so no car gets a result row unless a test
// passes its own sessions.
const std::string kTwoSessions = " - SessionNum: 0\n   SessionType: Race\n - SessionNum: 1\n   SessionType: Race\n";

// Keys nest by one blank per level. driver_info carries DriverCarIdx and any DriverCarSL keys.
// track fills TrackName, so a test can tell which text a frame was built from.
std::string session_text(const std::string& drivers, const std::string& driver_info = " DriverCarIdx: 0\n",
                         const std::string& sessions = kTwoSessions, const std::string& track = "synthetic") {
  return "WeekendInfo:\n TrackName: " + track + "\n TrackID: 7\nSessionInfo:\n Sessions:\n" + sessions +
         "DriverInfo:\n" + driver_info + " Drivers:\n" + drivers;
}

// A text the session-info reader rejects: TrackID must be an integer.
const std::string kUnparsable = "WeekendInfo:\n TrackName: broken\n TrackID: many\n";

// Feeds the layout, the session info and one frame of `t`: the frame built, or nullptr.
const SimFrame* run(IracingAdapter& a, const SyntheticTelemetry& t, const std::string& text, uint32_t tick = 1) {
  // The events go layout, then session info, then frame. A frame event yields a frame only once
  // both earlier kinds have been taken.
  a.on_event(t.layout_event());
  a.on_event(session_event(text));
  return a.on_event(t.frame_event(tick));
}

// The one frame a new adapter builds from `t` and `text`.
std::optional<SimFrame> frame_of(const SyntheticTelemetry& t, const std::string& text) {
  // The adapter lives only in this call, and the returned pointer points into its storage. So the
  // frame is copied into the optional before the adapter is destroyed.
  IracingAdapter a;
  const SimFrame* f = run(a, t, text);
  if (f == nullptr) {
    ADD_FAILURE() << "no frame; rejected session infos: " << a.rejected_session_infos();
    return std::nullopt;
  }
  return *f;
}

// A linear search that returns nullptr when the car has no entry. Tests dereference it directly
// only for cars known to have one.
const CarEntry* entry(const SimFrame& f, uint32_t car_idx) {
  for (const CarEntry& e : f.cars) {
    if (e.car_idx == car_idx) return &e;
  }
  return nullptr;
}

// Car indices in the order of f.cars, which follows the Drivers list.
std::vector<uint32_t> car_indices(const SimFrame& f) {
  std::vector<uint32_t> out;
  for (const CarEntry& e : f.cars) out.push_back(e.car_idx);
  return out;
}

// ---- Events ----

TEST(IracingAdapterEvents, FramesNeedALayoutAndASessionInfoThatParsed) {
  // Both a layout and an accepted session info must have arrived before a frame event yields a
  // frame. Their order does not matter, and the frame comes only on a later frame event.
  const SyntheticTelemetry t(field_channels());
  const std::string text = session_text(kFourDrivers);
  {
    IracingAdapter a;
    EXPECT_EQ(a.on_event(t.frame_event()), nullptr);
    EXPECT_EQ(a.on_event(session_event(text)), nullptr);
    EXPECT_EQ(a.on_event(t.frame_event()), nullptr) << "session info but no layout yet";
    EXPECT_EQ(a.frame(), nullptr);
    // The layout completes the pair but still returns nullptr. The frame waits for the next frame
    // event, which carries tick 9.
    EXPECT_EQ(a.on_event(t.layout_event()), nullptr);
    const SimFrame* f = a.on_event(t.frame_event(9));
    ASSERT_NE(f, nullptr);
    // frame() hands back the same storage that on_event returned.
    EXPECT_EQ(f, a.frame());
    EXPECT_EQ(f->tick, 9u);
    EXPECT_EQ(a.rejected_session_infos(), 0u);
    // Other events return nothing, even with a frame stored.
    EXPECT_EQ(a.on_event(t.layout_event()), nullptr);
    EXPECT_EQ(a.on_event(session_event(text)), nullptr);
  }
  {
    IracingAdapter a;
    a.on_event(t.layout_event());
    EXPECT_EQ(a.on_event(t.frame_event()), nullptr) << "layout but no session info yet";
    // This text is refused. It raises the rejected count to 1 and does not count as a session
    // info.
    a.on_event(session_event(kUnparsable));
    EXPECT_EQ(a.on_event(t.frame_event()), nullptr) << "only a session info that did not parse";
    EXPECT_EQ(a.rejected_session_infos(), 1u);
    EXPECT_EQ(a.frame(), nullptr);
    a.on_event(session_event(text));
    EXPECT_NE(a.on_event(t.frame_event()), nullptr);
    // Accepting a text afterwards leaves the rejected count unchanged.
    EXPECT_EQ(a.rejected_session_infos(), 1u);
  }
}

// A layout without SessionNum or SessionTime yields no frames. A later full layout brings frames
// back with the earlier session info.
TEST(IracingAdapterEvents, ALayoutWithoutARequiredSessionChannelGivesNoFrames) {
  const SyntheticTelemetry full(field_channels());
  const std::string text = session_text(kFourDrivers);
  for (const std::string missing : {"SessionNum", "SessionTime"}) {
    SCOPED_TRACE(missing);
    const SyntheticTelemetry lacking(without(field_channels(), {missing}));
    {
      IracingAdapter a;
      EXPECT_EQ(run(a, lacking, text), nullptr);
      EXPECT_EQ(a.on_event(lacking.frame_event(2)), nullptr);
    }
    IracingAdapter a;
    ASSERT_NE(run(a, full, text, 1), nullptr);
    // The new layout replaces the bindings in use. Frames 2 and 3 fail even though frame 1
    // succeeded under the full layout.
    a.on_event(lacking.layout_event());
    EXPECT_EQ(a.on_event(lacking.frame_event(2)), nullptr);
    EXPECT_EQ(a.on_event(lacking.frame_event(3)), nullptr);
    a.on_event(full.layout_event());
    const SimFrame* f = a.on_event(full.frame_event(4));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->tick, 4u);
    // All four cars come back, so the session info survived two layout changes.
    EXPECT_EQ(f->cars.size(), 4u);
  }
}

TEST(IracingAdapterEvents, ASessionInfoThatFailsLeavesThePreviousInUse) {
  const SyntheticTelemetry t(field_channels());
  const std::string text = session_text(kFourDrivers, " DriverCarIdx: 0\n", kTwoSessions, "first");
  IracingAdapter a;
  const SimFrame* f = run(a, t, text);
  ASSERT_NE(f, nullptr);
  // Later events rebuild the frame in the same storage. A copy is needed to show that the frame
  // stays unchanged.
  const SimFrame before = *f;
  EXPECT_EQ(before.track_name, "first");

  EXPECT_EQ(a.on_event(session_event(kUnparsable)), nullptr);
  EXPECT_EQ(a.rejected_session_infos(), 1u);
  EXPECT_NE(a.frame(), nullptr) << "a rejected text does not touch the stored frame";
  f = a.on_event(t.frame_event(1));
  ASSERT_NE(f, nullptr);
  // Rebuilding from the same sample with the earlier session info gives an equal frame, so the
  // rejected text changed nothing.
  EXPECT_EQ(*f, before);

  a.on_event(session_event(""));
  EXPECT_EQ(a.rejected_session_infos(), 2u) << "a text with no document is rejected too";
  f = a.on_event(t.frame_event(1));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(*f, before);
}

TEST(IracingAdapterEvents, DisconnectionDropsTheFrameAndThePitCounts) {
  SyntheticTelemetry t(field_channels());
  IracingAdapter a;
  ASSERT_NE(run(a, t, session_text(kFourDrivers), 1), nullptr);
  // Tick 1 saw car 1 off pit road, so setting it on at tick 2 counts one entry.
  t.set_element("CarIdxOnPitRoad", 1, 1);
  const SimFrame* f = a.on_event(t.frame_event(2));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(entry(*f, 1)->pit_entries, 1u);

  // A disconnection returns nothing and clears the stored frame.
  EXPECT_EQ(a.on_event(StreamEvent::disconnected()), nullptr);
  EXPECT_EQ(a.frame(), nullptr);

  // Bindings and session info survive; the car, still on pit road, is new to the tracker.
  f = a.on_event(t.frame_event(3));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(a.frame(), f);
  EXPECT_EQ(entry(*f, 1)->pit_entries, 0u);
  EXPECT_EQ(entry(*f, 1)->last_pit_lap, std::nullopt);
  t.set_element("CarIdxOnPitRoad", 1, 0);
  a.on_event(t.frame_event(4));
  // Going off at tick 4 and back on at tick 5 counts an entry again, so the tracker works after
  // being cleared.
  t.set_element("CarIdxOnPitRoad", 1, 1);
  f = a.on_event(t.frame_event(5));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(entry(*f, 1)->pit_entries, 1u);
}

// SessionNum is bound but cannot be read as an Int: the wrong type, or a count of zero.
TEST(IracingAdapterEvents, AnUnreadableSessionNumKeepsThePreviousFrameAndState) {
  const struct {
    const char* what;
    SyntheticChannel session_num;
  } cases[] = {
      {"stored as a float", {"SessionNum", VarType::Float, 1, {0}}},
      {"stored as a bool", {"SessionNum", VarType::Bool, 1, {0}}},
      {"no element", {"SessionNum", VarType::Int, 0, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SyntheticTelemetry good(field_channels());
    // bad is the same layout with SessionNum replaced by the case's channel.
    const SyntheticTelemetry bad(with(field_channels(), {c.session_num}));
    IracingAdapter a;
    ASSERT_NE(run(a, good, session_text(kFourDrivers), 4), nullptr);
    // Gives car 1 one pit entry, so a cleared tracker would show up later as a count of 0.
    good.set_element("CarIdxOnPitRoad", 1, 1);
    const SimFrame* f = a.on_event(good.frame_event(5));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(entry(*f, 1)->pit_entries, 1u);
    const SimFrame stored = *f;

    a.on_event(bad.layout_event());
    // A frame whose SessionNum cannot be read is refused. The stored frame keeps both its address
    // and its contents.
    EXPECT_EQ(a.on_event(bad.frame_event(6)), nullptr);
    ASSERT_EQ(a.frame(), f);
    EXPECT_EQ(*a.frame(), stored);

    // The tracker and the last session number were left alone: the count goes on.
    a.on_event(good.layout_event());
    f = a.on_event(good.frame_event(7));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(entry(*f, 1)->pit_entries, 1u);
  }
}

// Compares an adapter fed each layout and session info once with one fed them over and over
// between frames.
TEST(IracingAdapterEvents, RepeatedLayoutAndSessionInfoEventsChangeNothing) {
  SyntheticTelemetry t(field_channels());
  const std::string text = session_text(kFourDrivers);
  IracingAdapter once;
  IracingAdapter repeated;
  once.on_event(t.layout_event());
  once.on_event(session_event(text));
  repeated.on_event(t.layout_event());
  repeated.on_event(t.layout_event());
  repeated.on_event(session_event(text));
  for (uint32_t tick = 1; tick <= 4; ++tick) {
    // Car 1 is off pit road on odd ticks and on at even ticks. That makes two entries by tick 4,
    // provided no repeated event resets the tracker.
    t.set_element("CarIdxOnPitRoad", 1, tick % 2 == 0 ? 1 : 0);
    if (tick > 1) {
      repeated.on_event(t.layout_event());
      repeated.on_event(t.layout_event());
      repeated.on_event(session_event(text));
    }
    const SimFrame* a = once.on_event(t.frame_event(tick));
    const SimFrame* b = repeated.on_event(t.frame_event(tick));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*a, *b) << "tick " << tick;
  }
  EXPECT_EQ(entry(*repeated.frame(), 1)->pit_entries, 2u);
}

// ---- Focus car and the player's part ----

// Drivers listed 0, 2, 1, 3 so that list order and car-index order differ; car 3 is the pace car.
const std::string kFocusText = session_text(driver(0) + driver(2) + driver(1) + driver(3, "   CarIsPaceCar: 1\n"));

// The focus is chosen in this order. First comes the player's car, if it is in the world with a
// lap position (pit road allowed). Next is the camera car, if it has an entry, is in the world and
// is not the pace car. Next is the best-placed car that is off pit road, has a lap position and is
// not the pace car. Last is the player's car index. The player's part is present only when the
// first rule holds.
TEST(IracingAdapterFocus, FocusRules) {
  struct Case {
    const char* what;
    std::vector<double> surface, pct, position, on_pit;
    int cam;
    std::optional<uint32_t> focus;
    bool player;
  };
  const std::vector<double> on_track = {3, 3, 3, 3};
  const std::vector<double> player_out = {-1, 3, 3, 3};
  const std::vector<double> pct = {0.4, 0.5, 0.6, 0.7};
  const std::vector<double> no_pit = {0, 0, 0, 0};
  // For example, with the camera on the pace car and positions {0, 3, 2, 1}, car 3 is passed over
  // despite position 1. Car 2 at position 2 then beats car 1 at 3. Positions 0 and 65535 count as
  // no placing, and ties go to the smaller car index, not to the earlier-listed car.
  const Case cases[] = {
      {"player on track while the camera shows another car", on_track, pct, {4, 1, 2, 3}, no_pit, 2, 0, true},
      {"player on pit road, in the world", {1, 3, 3, 3}, pct, {4, 1, 2, 3}, {1, 0, 0, 0}, 2, 0, true},
      {"player out of the world, camera on a running car", player_out, pct, {4, 1, 2, 3}, no_pit, 2, 2, false},
      {"player in the world without a lap position", on_track, {-1, 0.5, 0.6, 0.7}, {4, 1, 2, 3}, no_pit, 2, 2,
       false},
      {"camera on a car on pit road", player_out, pct, {4, 1, 2, 3}, {0, 1, 0, 0}, 1, 1, false},
      {"camera on the pace car: best placed car", player_out, pct, {0, 3, 2, 1}, no_pit, 3, 2, false},
      {"camera on a car out of the world: best placed car", {-1, -1, 3, 3}, pct, {0, 1, 2, 3}, no_pit, 1, 2, false},
      {"camera on a car without an entry", player_out, pct, {0, 2, 1, 0}, no_pit, 9, 2, false},
      {"no positions: smaller car index, though listed later", player_out, pct, {0, 0, 0, 0}, no_pit, -1, 1, false},
      {"position 65535 on the later-listed car", player_out, pct, {0, 0, 65535, 0}, no_pit, -1, 1, false},
      {"position 65535 on the smaller car index", player_out, pct, {0, 65535, 0, 0}, no_pit, -1, 1, false},
      {"a position beats no position", player_out, pct, {0, 0, 7, 0}, no_pit, -1, 2, false},
      {"a better placed car on pit road is passed over", player_out, pct, {0, 1, 2, 0}, {0, 1, 0, 0}, -1, 2, false},
      {"a car without a lap position is passed over", player_out, {0.4, -1, 0.6, 0.7}, {0, 1, 2, 0}, no_pit, -1, 2,
       false},
      {"nothing qualifies: the player's car", {-1, -1, 3, 3}, pct, {0, 1, 2, 3}, {0, 0, 1, 0}, 3, 0, false},
      {"nobody in the world", {-1, -1, -1, 4}, pct, {1, 2, 3, 4}, no_pit, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyntheticTelemetry t(field_channels());
    // set replaces every element of the named channel and returns the telemetry, so calls chain.
    t.set("CarIdxTrackSurface", c.surface)
        .set("CarIdxLapDistPct", c.pct)
        .set("CarIdxPosition", c.position)
        .set("CarIdxOnPitRoad", c.on_pit)
        .set("CamCarIdx", {static_cast<double>(c.cam)});
    const auto f = frame_of(t, kFocusText);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->player_car_idx, 0u);
    EXPECT_EQ(f->focus_car_idx, c.focus);
    EXPECT_EQ(f->player.has_value(), c.player) << "Speed reads in every case";
  }
}

TEST(IracingAdapterFocus, WithoutThePerCarArraysThePlayerIsTheFocus) {
  for (const std::string& missing : kRequiredCarArrays) {
    SCOPED_TRACE(missing);
    SyntheticTelemetry t(without(field_channels(), {missing}));
    t.set("PlayerCarIdx", {2}).set("CamCarIdx", {1});
    const auto f = frame_of(t, kFocusText);
    ASSERT_TRUE(f);
    // Without any one required array there are no car entries. The focus is then PlayerCarIdx 2,
    // although the camera shows car 1.
    EXPECT_TRUE(f->cars.empty());
    EXPECT_EQ(f->player_car_idx, 2u);
    EXPECT_EQ(f->focus_car_idx, 2u);
    ASSERT_TRUE(f->player.has_value());
    EXPECT_EQ(f->player->speed, 42.0f);
  }
  // With the arrays unbound nothing but Speed decides on the player's part.
  const auto f = frame_of(SyntheticTelemetry(without(field_channels(), {"CarIdxTrackSurface", "Speed"})), kFocusText);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->player.has_value());
}

// PlayerCarIdx is used when it reads as an Int that is 0 or more. Otherwise DriverCarIdx from the
// session info is used when it is 0 or more. Otherwise the index is absent. For example, a Float
// PlayerCarIdx of 2 is ignored in favour of DriverCarIdx 1.
TEST(IracingAdapterFocus, PlayerCarIdxFallsBackToDriverCarIdx) {
  struct Case {
    const char* what;
    std::optional<SyntheticChannel> player_car_idx;  // none: not in the layout
    int driver_car_idx;
    std::optional<uint32_t> expected;
  };
  const Case cases[] = {
      {"PlayerCarIdx readable", SyntheticChannel{"PlayerCarIdx", VarType::Int, 1, {2}}, 0, 2},
      {"PlayerCarIdx 0", SyntheticChannel{"PlayerCarIdx", VarType::Int, 1, {0}}, 1, 0},
      {"PlayerCarIdx -1", SyntheticChannel{"PlayerCarIdx", VarType::Int, 1, {-1}}, 1, 1},
      {"PlayerCarIdx unbound", std::nullopt, 1, 1},
      {"PlayerCarIdx stored as a float", SyntheticChannel{"PlayerCarIdx", VarType::Float, 1, {2}}, 1, 1},
      {"both negative", SyntheticChannel{"PlayerCarIdx", VarType::Int, 1, {-1}}, -1, std::nullopt},
      {"unbound and negative", std::nullopt, -5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Channels channels = without(field_channels(), {"PlayerCarIdx"});
    if (c.player_car_idx) channels.push_back(*c.player_car_idx);
    const std::string text = session_text(kFourDrivers, " DriverCarIdx: " + std::to_string(c.driver_car_idx) + "\n");

    // Without car entries the focus is the player's car index, even when absent.
    const auto bare = frame_of(SyntheticTelemetry(without(channels, {"CarIdxLapDistPct"})), text);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->player_car_idx, c.expected);
    EXPECT_EQ(bare->focus_car_idx, c.expected);
    EXPECT_TRUE(bare->player.has_value());

    // With every car out of the world the focus falls back to the same index.
    SyntheticTelemetry off(channels);
    // With every car out of the world, no car qualifies for the focus and the player's part is
    // absent.
    off.set("CarIdxTrackSurface", {-1, -1, -1, -1});
    const auto gone = frame_of(off, text);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->player_car_idx, c.expected);
    EXPECT_EQ(gone->focus_car_idx, c.expected);
    EXPECT_FALSE(gone->player.has_value());
  }
  // Both negative, but a car on track: the best placed one is the focus.
  SyntheticTelemetry t(field_channels());
  // Car 2 holds position 1, so it wins even though no player index could be found.
  t.set("PlayerCarIdx", {-1}).set("CarIdxPosition", {3, 2, 1, 4});
  const auto f = frame_of(t, session_text(kFourDrivers, " DriverCarIdx: -1\n"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->player_car_idx, std::nullopt);
  EXPECT_EQ(f->focus_car_idx, 2u);
  EXPECT_FALSE(f->player.has_value());
}

// ---- Pit tracker ----

TEST(IracingAdapterPitTracker, CountsEntriesAfterTheFirstSightingWithinOneSession) {
  struct Step {
    int session_num;
    bool on_pit;
    int lap_completed;
    uint16_t entries;
    std::optional<int32_t> last_pit_lap;
  };
  // Trace for car 1: it goes off at step 3, then on at step 4 with 7 laps completed, giving 1
  // entry at lap 7. At step 5 it is still on with 8 laps, and the lap stays 7 because only an
  // entry records it. At step 9 the session changes while the car is on pit road, which counts as
  // a first sighting.
  const Step steps[] = {
      {0, true, 3, 0, std::nullopt},  // first seen already on pit road: not an entry
      {0, true, 3, 0, std::nullopt},
      {0, false, 4, 0, std::nullopt},
      {0, true, 7, 1, 7},
      {0, true, 8, 1, 7},
      {0, false, 8, 1, 7},
      {0, true, -1, 2, 0},  // a negative lap count enters as lap 0
      {0, false, 9, 2, 0},
      {1, true, 9, 0, std::nullopt},  // a new session: the tracker starts over, counting nothing now
      {1, false, 9, 0, std::nullopt},
      {1, true, 10, 1, 10},
      {0, true, 10, 0, std::nullopt},  // back to session 0 is a change as well
  };
  SyntheticTelemetry t(field_channels());
  // Car 2 is first seen on pit road and never leaves, so it is never counted, not even after each
  // session restart.
  t.set("CarIdxOnPitRoad", {0, 0, 1, 0});  // car 2 stays on pit road throughout
  IracingAdapter a;
  a.on_event(t.layout_event());
  a.on_event(session_event(session_text(kFourDrivers)));
  uint32_t tick = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(++tick);
    t.set("SessionNum", {static_cast<double>(s.session_num)})
        .set_element("CarIdxOnPitRoad", 1, s.on_pit ? 1 : 0)
        .set_element("CarIdxLapCompleted", 1, s.lap_completed);
    // Ticks start at 1 and go up by one per step.
    const SimFrame* f = a.on_event(t.frame_event(tick));
    ASSERT_NE(f, nullptr);
    const CarEntry* car = entry(*f, 1);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->on_pit_road, s.on_pit);
    EXPECT_EQ(car->pit_entries, s.entries);
    EXPECT_EQ(car->last_pit_lap, s.last_pit_lap);
    EXPECT_EQ(entry(*f, 2)->pit_entries, 0u);
    EXPECT_EQ(entry(*f, 2)->last_pit_lap, std::nullopt);
  }
}

// The lap recorded at a pit entry comes from CarIdxLapCompleted for that car. When that element
// cannot be read as an Int, the lap is 0.
TEST(IracingAdapterPitTracker, EnteringWithAnUnreadableLapCountGivesLapZero) {
  const struct {
    const char* what;
    SyntheticChannel lap_completed;
    int32_t lap_of_car_0, lap_of_car_2;
  } cases[] = {
      {"array shorter than the car index", {"CarIdxLapCompleted", VarType::Int, 1, {7, 5, 5}}, 7, 0},
      {"readable for both", {"CarIdxLapCompleted", VarType::Int, kSlots, {7, 5, 5, 5}}, 7, 5},
      {"stored as floats", {"CarIdxLapCompleted", VarType::Float, kSlots, {7, 5, 5, 5}}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SyntheticTelemetry t(with(field_channels(), {c.lap_completed}));
    IracingAdapter a;
    ASSERT_NE(run(a, t, session_text(kFourDrivers)), nullptr);
    // Cars 0 and 2 were seen off pit road at tick 1, so going on at tick 2 counts for both.
    t.set("CarIdxOnPitRoad", {1, 0, 1, 0});
    const SimFrame* f = a.on_event(t.frame_event(2));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(entry(*f, 0)->pit_entries, 1u);
    EXPECT_EQ(entry(*f, 0)->last_pit_lap, c.lap_of_car_0);
    EXPECT_EQ(entry(*f, 2)->pit_entries, 1u);
    EXPECT_EQ(entry(*f, 2)->last_pit_lap, c.lap_of_car_2);
  }
}

// PitTracker keeps a slot for each car index below 256 and refuses any higher index with nullptr.
// size() reports slots up to the highest index seen, so touching car 255 alone makes it 256.
TEST(PitTracker, KeepsAtMost256Cars) {
  PitTracker p;
  EXPECT_EQ(p.update(999999, true, 3), nullptr);
  EXPECT_EQ(p.update(std::numeric_limits<uint32_t>::max(), true, 3), nullptr);
  EXPECT_EQ(p.size(), 0u);
  const CarPitState* last = p.update(255, false, 3);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(p.size(), 256u);
  EXPECT_EQ(p.update(256, false, 3), nullptr);
  EXPECT_EQ(p.update(999999, true, 3), nullptr);
  EXPECT_EQ(p.size(), 256u);
  p.clear();
  EXPECT_EQ(p.size(), 0u);
}

// pit_entries is a 16-bit count, so entry 65536 wraps it to 0. last_pit_lap still holds 70000.
TEST(PitTracker, EntriesWrapAfter65535) {
  PitTracker p;
  // The first sighting is off pit road, so the first time the car goes on counts.
  p.update(3, false, 0);
  const CarPitState* car = nullptr;
  // Each pass goes off and then on, which is one entry.
  for (int i = 0; i < 65535; ++i) {
    p.update(3, false, i);
    car = p.update(3, true, i);
  }
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->pit_entries, 65535u);
  p.update(3, false, 0);
  car = p.update(3, true, 70000);
  EXPECT_EQ(car->pit_entries, 0u);
  EXPECT_EQ(car->last_pit_lap, 70000);
}

TEST(IracingAdapterPitTracker, CarsBeyondTheTrackedRangeStillGetEntries) {
  constexpr uint64_t kMillion = 1000000;
  // Three arrays get a million elements, so cars 256 and 999999 have slots in them.
  Channels channels = with(field_channels(), {{"CarIdxLapDistPct", VarType::Float, kMillion, {}},
                                              {"CarIdxOnPitRoad", VarType::Bool, kMillion, {}},
                                              {"CarIdxTrackSurface", VarType::Int, kMillion, {}}});
  SyntheticTelemetry t(channels);
  for (const uint64_t car : {uint64_t{0}, uint64_t{255}, uint64_t{256}, uint64_t{999999}}) {
    // A lap fraction of 0.25 and surface 3 keep these cars in the world. The surface is stored as
    // 4.
    t.set_element("CarIdxLapDistPct", car, 0.25).set_element("CarIdxTrackSurface", car, 3);
  }
  IracingAdapter a;
  const SimFrame* f = run(a, t, session_text(driver(0) + driver(255) + driver(256) + driver(999999)));
  ASSERT_NE(f, nullptr);
  for (const uint64_t car : {uint64_t{255}, uint64_t{256}, uint64_t{999999}}) {
    t.set_element("CarIdxOnPitRoad", car, 1);
  }
  f = a.on_event(t.frame_event(2));
  ASSERT_NE(f, nullptr);
  // The Drivers list order 0, 255, 256, 999999 is kept.
  EXPECT_EQ(car_indices(*f), (std::vector<uint32_t>{0, 255, 256, 999999}));
  EXPECT_EQ(entry(*f, 255)->pit_entries, 1u);
  EXPECT_EQ(entry(*f, 255)->last_pit_lap, 0) << "CarIdxLapCompleted has four elements";
  for (const uint32_t car : {256u, 999999u}) {
    SCOPED_TRACE(car);
    const CarEntry* e = entry(*f, car);
    EXPECT_TRUE(e->on_pit_road);
    EXPECT_EQ(e->lap_dist_pct, 0.25f);
    EXPECT_EQ(e->track_surface, 4u);
    // Above the tracker's range, a car still reads on_pit_road, but it gets no count and no pit
    // lap.
    EXPECT_EQ(e->pit_entries, 0u);
    EXPECT_EQ(e->last_pit_lap, std::nullopt);
  }
}

// ---- Car entries ----

TEST(IracingAdapterCars, EntriesFollowTheDriversListAndSkipCarsWithoutASlot) {
  // The list has 2, 0, -1, 4, a spectator 1, 3 and 9. Car -1 is negative, 4 and 9 have no slot
  // among four elements, and car 1 is a spectator. That leaves 2, 0, 3 in list order.
  const std::string drivers = driver(2) + driver(0) + driver(-1) + driver(4) + driver(1, "   IsSpectator: 1\n") +
                              driver(3) + driver(9);
  const auto f = frame_of(SyntheticTelemetry(field_channels()), session_text(drivers));
  ASSERT_TRUE(f);
  EXPECT_EQ(car_indices(*f), (std::vector<uint32_t>{2, 0, 3}));
  EXPECT_EQ(f->cars[0].user_name, "Driver 2");
  EXPECT_EQ(f->cars[0].user_id, 1002);
  EXPECT_EQ(f->cars[2].car_number, "3");
}

TEST(IracingAdapterCars, PerCarChannelsAndTheirRules) {
  using Field = std::function<std::string(const CarEntry&)>;
  struct Case {
    SyntheticChannel channel;
    Field field;
    std::vector<std::string> expected;  // cars 0..3
  };
  // show() renders an absent optional as "-".
  const Field surface = [](const CarEntry& e) { return show(e.track_surface); };
  const Field position = [](const CarEntry& e) { return show(e.position); };
  // Raw track surface -1 to 3 is stored plus one (-1→0, 0→1, 3→4). Any other value, wrong type or
  // missing element gives 0. Gear is kept from -1 to 10, and positions from 1 to 65535. Last lap
  // time must be finite and above 0, while best lap time accepts any value above 0, including
  // infinity. RPM must be finite and at least 0, and steer must be finite. A missing lap element
  // reads -1, an EstTime stored as Int gives 0, and an Int CarIdxOnPitRoad reads false.
  const Case cases[] = {
      {{"CarIdxTrackSurface", VarType::Int, kSlots, {-1, 3, 4, 0}}, surface, {"0", "4", "0", "1"}},
      {{"CarIdxTrackSurface", VarType::Float, kSlots, {1, 1, 1, 1}}, surface, {"0", "0", "0", "0"}},
      {{"CarIdxTrackSurface", VarType::Int, 2, {2, 1}}, surface, {"3", "2", "0", "0"}},
      {{"CarIdxGear", VarType::Int, kSlots, {-2, 11, -1, 10}},
       [](const CarEntry& e) { return show(e.gear); },
       {"-", "-", "-1", "10"}},
      {{"CarIdxPosition", VarType::Int, kSlots, {0, 65535, 65536, 1}}, position, {"-", "65535", "-", "1"}},
      {{"CarIdxClassPosition", VarType::Int, kSlots, {-1, 65535, 65536, 2}},
       [](const CarEntry& e) { return show(e.class_position); },
       {"-", "65535", "-", "2"}},
      {{"CarIdxLastLapTime", VarType::Float, kSlots, {0, -1, 90.5, kNaN}},
       [](const CarEntry& e) { return show(e.last_lap_time); },
       {"-", "-", "90.5", "-"}},
      {{"CarIdxBestLapTime", VarType::Float, kSlots, {kInf, -0.0, 88, 0}},
       [](const CarEntry& e) { return show(e.best_lap_time); },
       {"inf", "-", "88", "-"}},
      {{"CarIdxRPM", VarType::Float, kSlots, {-1, kInf, 0, 7000}},
       [](const CarEntry& e) { return show(e.rpm); },
       {"-", "-", "0", "7000"}},
      {{"CarIdxSteer", VarType::Float, kSlots, {kNaN, -kInf, -0.5, 1}},
       [](const CarEntry& e) { return show(e.steer); },
       {"-", "-", "-0.5", "1"}},
      {{"CarIdxTireCompound", VarType::Int, kSlots, {-1, 0, 2, 3}},
       [](const CarEntry& e) { return show(e.tire_compound); },
       {"-", "0", "2", "3"}},
      {{"CarIdxSessionFlags", VarType::BitField, kSlots, {0x80000000, 0, 1, -1}},
       [](const CarEntry& e) { return show(e.session_flags); },
       {"-2147483648", "0", "1", "-1"}},
      {{"CarIdxLap", VarType::Int, 2, {5, 6}}, [](const CarEntry& e) { return show(e.lap); }, {"5", "6", "-1", "-1"}},
      {{"CarIdxLapCompleted", VarType::Float, kSlots, {5, 6, 7, 8}},
       [](const CarEntry& e) { return show(e.lap_completed); },
       {"-1", "-1", "-1", "-1"}},
      {{"CarIdxEstTime", VarType::Int, kSlots, {5, 6, 7, 8}},
       [](const CarEntry& e) { return show(e.est_time); },
       {"0", "0", "0", "0"}},
      {{"CarIdxF2Time", VarType::Double, kSlots, {1.5, -2, 0, 3}},
       [](const CarEntry& e) { return show(e.f2_time); },
       {"1.5", "-2", "0", "3"}},
      {{"CarIdxOnPitRoad", VarType::Int, kSlots, {1, 1, 1, 1}},
       [](const CarEntry& e) { return show(e.on_pit_road); },
       {"false", "false", "false", "false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel.name + " " + std::to_string(static_cast<int>(c.channel.type)));
    const auto f = frame_of(SyntheticTelemetry(with(field_channels(), {c.channel})), session_text(kFourDrivers));
    ASSERT_TRUE(f);
    // A required array that is short or of another type still gives four entries. Only its own
    // field falls back.
    ASSERT_EQ(f->cars.size(), 4u);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(c.field(f->cars[k]), c.expected[k]) << "car " << k;
  }
  // Without the optional arrays their fields are absent.
  const auto f = frame_of(SyntheticTelemetry(without(field_channels(), {"CarIdxGear"})), session_text(kFourDrivers));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->cars[1].gear, std::nullopt);
  EXPECT_EQ(f->cars[1].rpm, std::nullopt);
  EXPECT_EQ(f->cars[1].session_flags, std::nullopt);
}

// Result-row fields come from the ResultsPositions of the session that SessionNum names. Session 7
// is not listed, so no car has a row.
TEST(IracingAdapterCars, ResultRowFieldsFollowTheCurrentSession) {
  const std::string sessions =
      " - SessionNum: 0\n   SessionType: Practice\n   ResultsPositions:\n"
      "   - Position: 1\n     CarIdx: 0\n     LastTime: 91.5\n     LapsComplete: 5\n     Incidents: 4\n"
      "     ReasonOutId: 0\n     ReasonOutStr: Running\n"
      "   - Position: 2\n     CarIdx: 1\n     LastTime: -1\n     LapsComplete: 3\n     Incidents: -1\n"
      "     ReasonOutId: 0\n     ReasonOutStr: RUNNING\n"
      " - SessionNum: 1\n   SessionType: Race\n   ResultsPositions:\n"
      "   - Position: 3\n     CarIdx: 0\n     LastTime: 0\n     LapsComplete: 2\n     Incidents: 2\n"
      "     ReasonOutId: 1\n     ReasonOutStr: Running\n"
      "   - Position: 0\n     CarIdx: 1\n     LastTime: 80\n     LapsComplete: 3\n     Incidents: 0\n"
      "     ReasonOutId: 0\n     ReasonOutStr: Disconnected\n";
  const std::string text = session_text(kFourDrivers, " DriverCarIdx: 0\n", sessions);
  struct Row {
    std::optional<int32_t> incidents;
    RunningStatus running;
    ResultRowState state;
    float last_time;
    int32_t laps;
  };
  // The expected state for a car with no result row.
  const Row no_row{std::nullopt, RunningStatus::Unknown, ResultRowState::NoRow, 0, 0};
  const struct {
    int session_num;
    Row car0, car1;
  } cases[] = {
      {0,
       {4, RunningStatus::Running, ResultRowState::Timed, 91.5f, 5},
       {std::nullopt, RunningStatus::Running, ResultRowState::Untimed, -1.0f, 3}},
      {1,
       {2, RunningStatus::Out, ResultRowState::Untimed, 0.0f, 2},
       {0, RunningStatus::Unknown, ResultRowState::NoRow, 0, 0}},
      {7, no_row, no_row},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.session_num);
    SyntheticTelemetry t(field_channels());
    t.set("SessionNum", {static_cast<double>(c.session_num)});
    const auto f = frame_of(t, text);
    ASSERT_TRUE(f);
    const Row* rows[] = {&c.car0, &c.car1};
    for (uint32_t car = 0; car < 2; ++car) {
      SCOPED_TRACE(car);
      const CarEntry& e = *entry(*f, car);
      const Row& want = *rows[car];
      EXPECT_EQ(e.incidents, want.incidents);
      EXPECT_EQ(e.running_status, want.running);
      EXPECT_EQ(e.result_state, want.state);
      // Without a row, the last time and laps are not compared.
      if (want.state != ResultRowState::NoRow) {
        EXPECT_EQ(e.result_last_time, want.last_time);
        EXPECT_EQ(e.result_laps_complete, want.laps);
      }
    }
    // Car 2 appears in no ResultsPositions.
    EXPECT_EQ(entry(*f, 2)->result_state, ResultRowState::NoRow);
    EXPECT_EQ(entry(*f, 2)->running_status, RunningStatus::Unknown);
  }
}

// ---- Player telemetry ----

struct FieldCase {
  const char* what;
  // Channels added to field_channels, or replacing a channel of the same name.
  Channels changes;
  // Names dropped after changes are applied.
  std::vector<std::string> removed;
  std::function<std::string(const PlayerTelemetry&)> field;
  std::string expected;
};

TEST(IracingAdapterPlayer, InputsAndStatusFields) {
  const auto throttle = [](const PlayerTelemetry& p) { return show(p.throttle); };
  const auto brake = [](const PlayerTelemetry& p) { return show(p.brake); };
  const auto clutch = [](const PlayerTelemetry& p) { return show(p.clutch); };
  const auto left_right = [](const PlayerTelemetry& p) { return show(p.car_left_right); };
  // Shows ABS presence and ABS activity as present/active.
  const auto abs = [](const PlayerTelemetry& p) { return show(p.abs_present) + "/" + show(p.abs_active); };
  const auto delta = [](const PlayerTelemetry& p) { return show(p.delta_to_best); };
  // The pit-limiter flag is taken from EngineWarnings and shown next to the raw warnings value.
  const auto limiter = [](const PlayerTelemetry& p) { return show(p.pit.pit_limiter) + "/" + show(p.engine_warnings); };
  const SyntheticChannel delta_value{"LapDeltaToBestLap", VarType::Float, 1, {0.35}};
  // Throttle and Brake are clamped to [0, 1]. NaN and unreadable give 0. Brake is not in
  // field_channels, so its "unreadable" case removes nothing. Clutch is shown as 1 − value after
  // clamping, with NaN taken as 0: 0.25→0.75, NaN→1, −1→1, 2→0. An unreadable or Int clutch gives
  // 0 without inversion. CarLeftRight keeps 0 to 6 and reads 0 otherwise. ABS is present only when
  // BrakeABSactive reads as Bool.
  const FieldCase cases[] = {
      {"Throttle above 1", {{"Throttle", VarType::Float, 1, {1.2}}}, {}, throttle, "1"},
      {"Throttle below 0", {{"Throttle", VarType::Float, 1, {-0.3}}}, {}, throttle, "0"},
      {"Throttle NaN", {{"Throttle", VarType::Float, 1, {kNaN}}}, {}, throttle, "0"},
      {"Throttle as a double", {{"Throttle", VarType::Double, 1, {0.25}}}, {}, throttle, "0.25"},
      {"Throttle unreadable", {}, {"Throttle"}, throttle, "0"},
      {"Brake above 1", {{"Brake", VarType::Float, 1, {1.5}}}, {}, brake, "1"},
      {"Brake NaN", {{"Brake", VarType::Float, 1, {kNaN}}}, {}, brake, "0"},
      {"Brake unreadable", {}, {}, brake, "0"},
      {"Clutch 0.25", {{"Clutch", VarType::Float, 1, {0.25}}}, {}, clutch, "0.75"},
      {"Clutch 1 (pedal up)", {}, {}, clutch, "0"},
      {"Clutch NaN", {{"Clutch", VarType::Float, 1, {kNaN}}}, {}, clutch, "1"},
      {"Clutch below 0", {{"Clutch", VarType::Float, 1, {-1}}}, {}, clutch, "1"},
      {"Clutch above 1", {{"Clutch", VarType::Float, 1, {2}}}, {}, clutch, "0"},
      {"Clutch unreadable", {}, {"Clutch"}, clutch, "0"},
      {"Clutch stored as an int", {{"Clutch", VarType::Int, 1, {0}}}, {}, clutch, "0"},
      {"CarLeftRight 7", {{"CarLeftRight", VarType::Int, 1, {7}}}, {}, left_right, "0"},
      {"CarLeftRight 6", {{"CarLeftRight", VarType::Int, 1, {6}}}, {}, left_right, "6"},
      {"CarLeftRight -1", {{"CarLeftRight", VarType::Int, 1, {-1}}}, {}, left_right, "0"},
      {"CarLeftRight unreadable", {}, {}, left_right, "0"},
      {"BrakeABSactive false", {{"BrakeABSactive", VarType::Bool, 1, {0}}}, {}, abs, "true/false"},
      {"BrakeABSactive true", {{"BrakeABSactive", VarType::Bool, 1, {1}}}, {}, abs, "true/true"},
      {"BrakeABSactive unreadable", {}, {}, abs, "false/false"},
      {"BrakeABSactive stored as an int", {{"BrakeABSactive", VarType::Int, 1, {1}}}, {}, abs, "false/false"},
      {"delta with its flag true", {delta_value, {"LapDeltaToBestLap_OK", VarType::Bool, 1, {1}}}, {}, delta, "0.35"},
      {"delta with its flag false", {delta_value, {"LapDeltaToBestLap_OK", VarType::Bool, 1, {0}}}, {}, delta, "-"},
      {"delta without its flag", {delta_value}, {}, delta, "-"},
      {"flag true without a delta", {{"LapDeltaToBestLap_OK", VarType::Bool, 1, {1}}}, {}, delta, "-"},
      {"EngineWarnings bit 31 and 0x10",
       {{"EngineWarnings", VarType::BitField, 1, {0x80000010}}},
       {},
       limiter,
       "true/-2147483632"},
      {"EngineWarnings bit 31 alone", {{"EngineWarnings", VarType::BitField, 1, {0x80000000}}}, {}, limiter,
       "false/-2147483648"},
      {"EngineWarnings 0x30", {{"EngineWarnings", VarType::Int, 1, {0x30}}}, {}, limiter, "true/48"},
      {"EngineWarnings unreadable", {}, {}, limiter, "-/-"},
  };
  // Each case also needs a player's part, which car 0 on track with Speed provides.
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = frame_of(SyntheticTelemetry(without(with(field_channels(), c.changes), c.removed)),
                            session_text(kFourDrivers));
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->player.has_value());
    EXPECT_EQ(c.field(*f->player), c.expected);
  }
}

// Shift lights come from the four PlayerCarSL channels when all four read, none is 0, and they
// rise in order; shift 7300 above last 7000 and blink 7200 fails. Otherwise they come from the
// four DriverCarSL keys, and one key alone is not enough. Any RPM that is unreadable, NaN,
// infinite or negative, or an unreadable Gear, drops the shift lights entirely; RPM 0 is allowed.
TEST(IracingAdapterPlayer, ShiftLightsFromTelemetryElseFromTheSessionInfo) {
  const std::string valid_info =
      " DriverCarIdx: 0\n DriverCarSLFirstRPM: 6000\n DriverCarSLShiftRPM: 6400\n DriverCarSLLastRPM: 6900\n"
      " DriverCarSLBlinkRPM: 7100\n";
  const std::string invalid_info = " DriverCarIdx: 0\n DriverCarSLFirstRPM: 6000\n";
  // Builds the four telemetry RPM channels, all of one type, so a case can switch to doubles.
  const auto rpms = [](double first, double shift, double last, double blink, VarType type = VarType::Float) {
    return Channels{{"PlayerCarSLFirstRPM", type, 1, {first}},
                    {"PlayerCarSLShiftRPM", type, 1, {shift}},
                    {"PlayerCarSLLastRPM", type, 1, {last}},
                    {"PlayerCarSLBlinkRPM", type, 1, {blink}}};
  };
  const ShiftLights from_channels{5000, 6500, 7000, 7200};
  const ShiftLights from_info{6000, 6400, 6900, 7100};
  const struct {
    const char* what;
    Channels changes;
    std::vector<std::string> removed;
    const std::string& driver_info;
    std::optional<ShiftLights> expected;
  } cases[] = {
      {"telemetry values pass", rpms(5000, 6500, 7000, 7200), {}, valid_info, from_channels},
      {"telemetry values as doubles", rpms(5000, 6500, 7000, 7200, VarType::Double), {}, valid_info, from_channels},
      {"telemetry shift above blink", rpms(5000, 7300, 7000, 7200), {}, valid_info, from_info},
      {"a telemetry value of 0", rpms(5000, 6500, 0, 7200), {}, valid_info, from_info},
      {"no telemetry values", {}, {}, valid_info, from_info},
      {"one telemetry value unreadable", rpms(5000, 6500, 7000, 7200), {"PlayerCarSLLastRPM"}, valid_info, from_info},
      {"neither passes", rpms(5000, 7300, 7000, 7200), {}, invalid_info, std::nullopt},
      {"RPM unreadable", rpms(5000, 6500, 7000, 7200), {"RPM"}, valid_info, std::nullopt},
      {"RPM NaN", with(rpms(5000, 6500, 7000, 7200), {{"RPM", VarType::Float, 1, {kNaN}}}), {}, valid_info,
       std::nullopt},
      {"RPM infinite", with(rpms(5000, 6500, 7000, 7200), {{"RPM", VarType::Float, 1, {kInf}}}), {}, valid_info,
       std::nullopt},
      {"RPM negative", with(rpms(5000, 6500, 7000, 7200), {{"RPM", VarType::Float, 1, {-1}}}), {}, valid_info,
       std::nullopt},
      {"RPM 0", with(rpms(5000, 6500, 7000, 7200), {{"RPM", VarType::Float, 1, {0}}}), {}, valid_info,
       from_channels},
      {"Gear unreadable", rpms(5000, 6500, 7000, 7200), {"Gear"}, valid_info, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = frame_of(SyntheticTelemetry(without(with(field_channels(), c.changes), c.removed)),
                            session_text(kFourDrivers, c.driver_info));
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->player.has_value());
    EXPECT_EQ(f->player->shift_lights, c.expected);
  }
}

// ---- System load and session-level fields ----

TEST(IracingAdapterFrame, SystemLoad) {
  // Channels added on top of field_channels. The cases then replace or remove them.
  const Channels load = {{"FrameRate", VarType::Float, 1, {60}},
                         {"CpuUsageFG", VarType::Float, 1, {0.5}},
                         {"CpuUsageBG", VarType::Float, 1, {0.25}},
                         {"GpuUsage", VarType::Float, 1, {0.75}}};
  const std::vector<std::string> all = {"FrameRate", "CpuUsageFG", "CpuUsageBG", "GpuUsage"};
  // CPU and GPU fractions above 1 are limited to 1. Negative, NaN or infinite fractions become
  // absent. The frame rate is not capped, but -1 fails. An Int GpuUsage fails. SystemLoad is
  // absent only when no field passes.
  const struct {
    const char* what;
    Channels changes;
    std::vector<std::string> removed;
    std::optional<SystemLoad> expected;
  } cases[] = {
      {"all readable", {}, {}, SystemLoad{60, 0.5f, 0.25f, 0.75f}},
      {"a fraction above 1 is limited", {{"CpuUsageFG", VarType::Float, 1, {1.7}}}, {}, SystemLoad{60, 1, 0.25f, 0.75f}},
      {"a negative fraction is absent", {{"CpuUsageFG", VarType::Float, 1, {-0.1}}}, {},
       SystemLoad{60, std::nullopt, 0.25f, 0.75f}},
      {"NaN and infinity are absent",
       {{"CpuUsageBG", VarType::Float, 1, {kNaN}}, {"GpuUsage", VarType::Float, 1, {kInf}}},
       {},
       SystemLoad{60, 0.5f, std::nullopt, std::nullopt}},
      {"the frame rate is not limited", {{"FrameRate", VarType::Float, 1, {144}}}, {},
       SystemLoad{144, 0.5f, 0.25f, 0.75f}},
      {"only the frame rate", {}, {"CpuUsageFG", "CpuUsageBG", "GpuUsage"}, SystemLoad{60, {}, {}, {}}},
      {"all unreadable", {}, all, std::nullopt},
      {"all failing their rules",
       {{"FrameRate", VarType::Float, 1, {-1}},
        {"CpuUsageFG", VarType::Float, 1, {kNaN}},
        {"CpuUsageBG", VarType::Float, 1, {-0.5}},
        {"GpuUsage", VarType::Int, 1, {1}}},
       {},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = frame_of(SyntheticTelemetry(without(with(with(field_channels(), load), c.changes), c.removed)),
                            session_text(kFourDrivers));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->system, c.expected);
  }
}

TEST(IracingAdapterFrame, SessionLevelChannels) {
  using Field = std::function<std::string(const SimFrame&)>;
  const Field remain = [](const SimFrame& f) { return show(f.session_time_remaining); };
  const Field laps = [](const SimFrame& f) { return show(f.laps_remaining); };
  const Field state = [](const SimFrame& f) { return show(f.session_state); };
  const Field humidity = [](const SimFrame& f) { return show(f.relative_humidity); };
  const Field track_temp = [](const SimFrame& f) { return show(f.track_temp); };
  const Field flags = [](const SimFrame& f) { return show(f.session_flags); };
  const Field time = [](const SimFrame& f) { return show(f.session_time); };
  const SyntheticChannel crew{"TrackTempCrew", VarType::Float, 1, {31.5}};
  const SyntheticChannel plain{"TrackTemp", VarType::Float, 1, {28}};
  // The values show each field's rule. SessionTimeRemain counts from 0 up to just under 604800.
  // SessionLapsRemainEx counts from 0 to 32766. SessionState stays 0 to 6, and any other value
  // reads 0. Humidity must be from 0 to 1. TrackTempCrew, once bound, decides track_temp even when
  // it cannot be read. Unreadable flags and session time read 0.
  const struct {
    const char* what;
    Channels changes;
    std::vector<std::string> removed;
    Field field;
    std::string expected;
  } cases[] = {
      {"SessionTimeRemain seven days", {{"SessionTimeRemain", VarType::Double, 1, {604800}}}, {}, remain, "-"},
      {"SessionTimeRemain just under", {{"SessionTimeRemain", VarType::Double, 1, {604799.5}}}, {}, remain,
       "604799.5"},
      {"SessionTimeRemain 0", {{"SessionTimeRemain", VarType::Double, 1, {0}}}, {}, remain, "0"},
      {"SessionTimeRemain negative", {{"SessionTimeRemain", VarType::Double, 1, {-1}}}, {}, remain, "-"},
      {"SessionTimeRemain NaN", {{"SessionTimeRemain", VarType::Double, 1, {kNaN}}}, {}, remain, "-"},
      {"SessionTimeRemain as a float", {{"SessionTimeRemain", VarType::Float, 1, {30.5}}}, {}, remain, "30.5"},
      {"SessionLapsRemainEx 32767", {{"SessionLapsRemainEx", VarType::Int, 1, {32767}}}, {}, laps, "-"},
      {"SessionLapsRemainEx 32766", {{"SessionLapsRemainEx", VarType::Int, 1, {32766}}}, {}, laps, "32766"},
      {"SessionLapsRemainEx 0", {{"SessionLapsRemainEx", VarType::Int, 1, {0}}}, {}, laps, "0"},
      {"SessionLapsRemainEx -1", {{"SessionLapsRemainEx", VarType::Int, 1, {-1}}}, {}, laps, "-"},
      {"SessionState 7", {{"SessionState", VarType::Int, 1, {7}}}, {}, state, "0"},
      {"SessionState 6", {{"SessionState", VarType::Int, 1, {6}}}, {}, state, "6"},
      {"SessionState -1", {{"SessionState", VarType::Int, 1, {-1}}}, {}, state, "0"},
      {"SessionState unreadable", {}, {}, state, "0"},
      {"RelativeHumidity 1.01", {{"RelativeHumidity", VarType::Float, 1, {1.01}}}, {}, humidity, "-"},
      {"RelativeHumidity 1", {{"RelativeHumidity", VarType::Float, 1, {1}}}, {}, humidity, "1"},
      {"RelativeHumidity 0", {{"RelativeHumidity", VarType::Float, 1, {0}}}, {}, humidity, "0"},
      {"RelativeHumidity NaN", {{"RelativeHumidity", VarType::Float, 1, {kNaN}}}, {}, humidity, "-"},
      {"Precipitation below 0",
       {{"Precipitation", VarType::Float, 1, {-0.01}}},
       {},
       [](const SimFrame& f) { return show(f.precipitation); },
       "-"},
      {"TrackTempCrew and TrackTemp", {crew, plain}, {}, track_temp, "31.5"},
      {"TrackTemp alone", {plain}, {}, track_temp, "28"},
      {"TrackTempCrew unreadable hides TrackTemp", {{"TrackTempCrew", VarType::Int, 1, {31}}, plain}, {}, track_temp,
       "-"},
      {"no track temperature", {}, {}, track_temp, "-"},
      {"SessionFlags bit 31", {{"SessionFlags", VarType::BitField, 1, {0x80000000}}}, {}, flags, "-2147483648"},
      {"SessionFlags unreadable", {}, {}, flags, "0"},
      {"SessionTime as a float", {{"SessionTime", VarType::Float, 1, {12.5}}}, {}, time, "12.5"},
      {"SessionTime unreadable", {{"SessionTime", VarType::Int, 1, {12}}}, {}, time, "0"},
      {"SessionTimeOfDay",
       {{"SessionTimeOfDay", VarType::Float, 1, {36000}}},
       {},
       [](const SimFrame& f) { return show(f.time_of_day); },
       "36000"},
      {"IsGarageVisible",
       {{"IsGarageVisible", VarType::Bool, 1, {1}}},
       {},
       [](const SimFrame& f) { return show(f.garage_visible); },
       "true"},
      {"CamCameraState",
       {{"CamCameraState", VarType::BitField, 1, {0x48}}},
       {},
       [](const SimFrame& f) { return show(f.camera_state); },
       "72"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = frame_of(SyntheticTelemetry(without(with(field_channels(), c.changes), c.removed)),
                            session_text(kFourDrivers));
    ASSERT_TRUE(f);
    EXPECT_EQ(c.field(*f), c.expected);
  }
}

// ---- Frame reuse ----

// Sample i of a run where optional fields, the player's car, another car and the current session
// flip between samples on different periods (every seventh sample also loses Speed, see below).
void vary(SyntheticTelemetry& t, int i) {
  // a flips every sample, b is true on multiples of 3, and c is true when i % 5 is 0 or 1. These
  // different periods mix the combinations.
  const bool a = i % 2 == 0;
  const bool b = i % 3 == 0;
  const bool c = i % 5 < 2;
  t.set("SessionNum", {c ? 0.0 : 1.0});  // session 1 is not in the session info
  t.set("SessionTimeRemain", {a ? 100.0 : -1.0});
  t.set("SessionLapsRemainEx", {b ? 12.0 : 32767.0});
  t.set("FrameRate", {a ? 60.0 : -1.0});
  t.set("CpuUsageFG", {b ? 0.5 : -1.0});
  t.set("SessionState", {a ? 4.0 : 9.0});
  t.set("CarIdxTrackSurface", {b ? 3.0 : -1.0, 3, a ? 2.0 : -1.0, 3});  // the player's car and car 2 flip
  t.set("CarIdxPosition", {1, a ? 2.0 : 0.0, 3, b ? 0.0 : 4.0});
  t.set("CarIdxGear", {a ? 3.0 : 12.0, 2, 1, 0});
  t.set("CarIdxLastLapTime", {b ? 90.0 : 0.0, 91, 92, a ? 93.0 : -1.0});
  t.set("CamCarIdx", {c ? 1.0 : -1.0});
  t.set("Throttle", {a ? 0.5 : 2.0});
  t.set("LapDeltaToBestLap_OK", {b ? 1.0 : 0.0});
  t.set("PlayerCarSLShiftRPM", {a ? 6500.0 : 9000.0});
  t.set("EngineWarnings", {c ? 16.0 : 0.0});
}

// Runs one adapter over 100 samples whose fields, focus and session change. It switches session
// info at 50, drops the car arrays at 75 and drops Speed at 90. Each frame must reuse the same
// storage, yet equal a frame built by a fresh adapter from the same layout, text and sample.
TEST(IracingAdapterFrame, AReusedFrameEqualsAFreshOne) {
  const Channels extra = {{"SessionTimeRemain", VarType::Double, 1, {}},
                          {"SessionLapsRemainEx", VarType::Int, 1, {}},
                          {"SessionState", VarType::Int, 1, {}},
                          {"FrameRate", VarType::Float, 1, {}},
                          {"CpuUsageFG", VarType::Float, 1, {}},
                          {"LapDeltaToBestLap", VarType::Float, 1, {0.35}},
                          {"LapDeltaToBestLap_OK", VarType::Bool, 1, {}},
                          {"PlayerCarSLFirstRPM", VarType::Float, 1, {5000}},
                          {"PlayerCarSLShiftRPM", VarType::Float, 1, {}},
                          {"PlayerCarSLLastRPM", VarType::Float, 1, {7000}},
                          {"PlayerCarSLBlinkRPM", VarType::Float, 1, {7200}},
                          {"EngineWarnings", VarType::BitField, 1, {}}};
  // Speed goes last, so a sample cut short by its last five bytes leaves it unreadable.
  const Channels channels = with(without(with(field_channels(), extra), {"Speed"}), {{"Speed", VarType::Float, 1, {42}}});
  SyntheticTelemetry with_cars(channels);
  SyntheticTelemetry without_cars(without(channels, {"CarIdxLapDistPct"}));
  SyntheticTelemetry without_speed(without(channels, {"CarIdxLapDistPct", "Speed"}));
  // Only session 0 is described, with a 1800-second time and one result row. Frames from session 1
  // exercise the missing-session paths.
  const std::string sessions =
      " - SessionNum: 0\n   SessionType: Race\n   SessionLaps: 20\n   SessionTime: 1800 sec\n"
      "   SessionTrackRubberState: moderate usage\n   ResultsNumCautionFlags: 2\n   ResultsPositions:\n"
      "   - Position: 1\n     CarIdx: 0\n     LastTime: 91.5\n     LapsComplete: 5\n     ReasonOutStr: Running\n";
  const std::string first = session_text(kFourDrivers, " DriverCarIdx: 0\n", sessions, "first");
  // Lists fewer drivers, in another order: 1 then 0.
  const std::string second = session_text(driver(1) + driver(0), " DriverCarIdx: 0\n", sessions, "second");

  IracingAdapter a;
  const SyntheticTelemetry* current = &with_cars;
  std::string text = first;
  a.on_event(current->layout_event());
  a.on_event(session_event(text));
  const SimFrame* storage = nullptr;
  int with_player = 0, with_system = 0, with_limit = 0;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    if (i == 50) {  // fewer drivers in another order
      text = second;
      a.on_event(session_event(text));
    }
    if (i == 75) {  // no per-car arrays any more
      current = &without_cars;
      a.on_event(current->layout_event());
    }
    if (i == 90) {  // no player's part any more
      current = &without_speed;
      a.on_event(current->layout_event());
    }
    vary(with_cars, i);
    vary(without_cars, i);
    vary(without_speed, i);
    std::vector<uint8_t> bytes = current->sample_bytes();
    // Every seventh sample (i % 7 == 3) loses its last five bytes. The layout without Speed has
    // nothing there to lose.
    if (i % 7 == 3 && current != &without_speed) bytes.resize(bytes.size() - 5);
    // The bytes are moved into the event. Both adapters then read the same event.
    const StreamEvent event = StreamEvent::frame(recording::ByteBlock::adopt(std::move(bytes)), static_cast<uint32_t>(i));
    const SimFrame* f = a.on_event(event);
    ASSERT_NE(f, nullptr);
    // Records the storage from the first frame. Every later frame must come back at that address.
    if (storage == nullptr) storage = f;
    EXPECT_EQ(f, storage);
    EXPECT_EQ(a.frame(), storage);

    // The fresh adapter starts with an empty pit tracker. vary never puts a car on pit road, so
    // both adapters count zero entries, and equality depends on the rebuild alone.
    IracingAdapter fresh;
    fresh.on_event(current->layout_event());
    fresh.on_event(session_event(text));
    const SimFrame* g = fresh.on_event(event);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(*f, *g);
    // The player's part flips because the player's surface is 3 only on multiples of 3. System
    // load is present when i is even or a multiple of 3. session_time_limit follows SessionNum 0.
    with_player += f->player.has_value() ? 1 : 0;
    with_system += f->system.has_value() ? 1 : 0;
    with_limit += f->session_time_limit.has_value() ? 1 : 0;
  }
  // The run really flips them.
  EXPECT_GT(with_player, 0);
  EXPECT_LT(with_player, 100);
  EXPECT_GT(with_system, 0);
  EXPECT_LT(with_system, 100);
  EXPECT_GT(with_limit, 0);
  EXPECT_LT(with_limit, 100);
}

}  // namespace
}  // namespace revaz::sim
