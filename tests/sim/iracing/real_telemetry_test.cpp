// Real telemetry through the adapter, as the sources deliver it: the two disk files through the
// file reader, and the live memory image through the shared memory of the operating system and
// the live source, directly and after a round trip through a recording. Frames are checked
// against the raw channels of their own sample and against values read off the files by hand.
#include "sim/iracing/iracing_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/shared_memory.h"
#include "recording/live/live_source.h"
#include "support/ibt_fixture.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_simulator.h"
#include "support/tlrc_files.h"

namespace revaz::sim {
namespace {

using recording::StreamEvent;
using test::ibt_events;

// One sample's channels read by name straight from the layout, past the adapter's bindings.
// Only for channels the test has checked exist.
struct RawSample {
  const sdk::Layout& layout;
  std::span<const uint8_t> bytes;

  float f32(std::string_view name) const { return *layout.var_ref(name).read_f32(bytes); }
  double f64(std::string_view name) const { return *layout.var_ref(name).read_f64(bytes); }
  int32_t i32(std::string_view name) const { return *layout.var_ref(name).read_i32(bytes); }
};

constexpr std::string_view kPlayerChannels[] = {"SessionTick", "SessionTime", "Speed", "Lap",    "LapDist",
                                                "Gear",        "Throttle",    "Brake", "Clutch"};

void expect_channels(const sdk::Layout& layout, std::span<const std::string_view> names) {
  for (std::string_view name : names) EXPECT_NE(layout.find(name), nullptr) << name;
}

// The per-sample part of a frame built from a disk file: the tick is the sample's SessionTick,
// the session time the raw double bit for bit, and the player's inputs the raw channels with
// the pedals limited to 0..1 and the clutch turned around (the simulator reports 1 for a
// released pedal).
void expect_follows_channels(const SimFrame& frame, const RawSample& raw) {
  EXPECT_EQ(frame.tick, static_cast<uint32_t>(raw.i32("SessionTick")));
  EXPECT_EQ(std::bit_cast<uint64_t>(frame.session_time), std::bit_cast<uint64_t>(raw.f64("SessionTime")));
  ASSERT_TRUE(frame.player);
  const PlayerTelemetry& p = *frame.player;
  EXPECT_EQ(p.speed, raw.f32("Speed"));
  EXPECT_EQ(p.lap, raw.i32("Lap"));
  EXPECT_EQ(p.lap_dist, raw.f32("LapDist"));
  EXPECT_EQ(p.gear, raw.i32("Gear"));
  EXPECT_EQ(p.throttle, std::clamp(raw.f32("Throttle"), 0.0f, 1.0f));
  EXPECT_EQ(p.brake, std::clamp(raw.f32("Brake"), 0.0f, 1.0f));
  EXPECT_EQ(p.clutch, 1.0f - std::clamp(raw.f32("Clutch"), 0.0f, 1.0f));
}

// Both files carry pedal readings just outside 0..1 (a throttle of -6e-8, another of
// 1.0000001), so the limits are exercised, not only the pass-through.
TEST(RealTelemetry, DiskFilesGiveAFrameForEverySampleThatFollowsItsChannels) {
  struct Case {
    const char* name;
    uint32_t frames;
    uint32_t first_tick;
  };
  const Case cases[] = {
      {"spielberg-short.ibt", 390, 56'320},
      {"tsukuba-formulavee-2laps.ibt", 3'429, 11'396},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IracingAdapter adapter;
    sdk::SharedLayout layout;
    uint32_t frames = 0;
    for (const StreamEvent& event : ibt_events(c.name)) {
      if (const auto* l = event.get_if<StreamEvent::Layout>()) {
        layout = l->layout;
        expect_channels(*layout, kPlayerChannels);
        if (HasFailure()) return;
      }
      const SimFrame* frame = adapter.on_event(event);
      const auto* sample = event.get_if<StreamEvent::Frame>();
      if (sample == nullptr) {
        EXPECT_EQ(frame, nullptr);
        continue;
      }
      SCOPED_TRACE("frame " + std::to_string(frames));
      ASSERT_NE(frame, nullptr);
      ASSERT_TRUE(layout);
      EXPECT_EQ(frame->tick, c.first_tick + frames);  // SessionTick counts up by one per sample
      expect_follows_channels(*frame, RawSample{*layout, sample->sample.bytes()});
      // A disk file has no per-car arrays: no car entries, so the player's car is the focus.
      EXPECT_TRUE(frame->cars.empty());
      EXPECT_EQ(frame->player_car_idx, 0u);
      EXPECT_EQ(frame->focus_car_idx, 0u);
      ++frames;
      if (HasFailure()) return;  // one broken frame is enough to read
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(adapter.rejected_session_infos(), 0u);
  }
}

// The session-info values of the Spielberg file, checked in every frame: the adapter works them
// out once and carries them from frame to frame, so a per-sample write that clobbers one of them
// shows only in later frames.
TEST(RealTelemetry, SpielbergSessionValuesHoldInEveryFrame) {
  const std::vector<StreamEvent> events = ibt_events("spielberg-short.ibt");
  ASSERT_FALSE(events.empty());
  const auto* layout_event = events.front().get_if<StreamEvent::Layout>();
  ASSERT_NE(layout_event, nullptr);
  const sdk::Layout& layout = *layout_event->layout;
  // The file has no PlayerCarSL*RPM channels, so the shift lights come from the driver info;
  // its PitSvFuel is in "l or kWh", which must never be taken for litres.
  EXPECT_EQ(layout.find("PlayerCarSLFirstRPM"), nullptr);
  ASSERT_NE(layout.find("PitSvFuel"), nullptr);
  EXPECT_EQ(layout.find("PitSvFuel")->unit, "l or kWh");

  IracingAdapter adapter;
  uint32_t frames = 0;
  for (const StreamEvent& event : events) {
    const SimFrame* f = adapter.on_event(event);
    if (f == nullptr) continue;
    SCOPED_TRACE("frame " + std::to_string(frames));
    ++frames;
    EXPECT_EQ(f->track_name, "spielberg gp");
    EXPECT_EQ(f->track_id, 403);
    EXPECT_EQ(f->track_length_m, 4280.0f);  // "4.28 km"
    EXPECT_EQ(f->sector_starts, (std::vector<float>{0.0f, 0.271918f, 0.668198f}));
    EXPECT_EQ(f->rubber_state, RubberState::ModerateUsage);
    EXPECT_EQ(f->session_phase, SessionPhase::Testing);
    EXPECT_EQ(f->session_kind, SessionKind::Other);
    EXPECT_EQ(f->track_category, TrackCategory::Road);
    EXPECT_EQ(f->user_id, 450313);
    EXPECT_EQ(f->player_irating, std::nullopt);  // IRating 1 is no rating
    EXPECT_EQ(f->session_laps, std::nullopt);    // "unlimited"
    EXPECT_EQ(f->session_time_limit, std::nullopt);
    ASSERT_EQ(f->results.size(), 1u);
    EXPECT_EQ(f->results[0].position, 1);
    EXPECT_EQ(f->results[0].class_position, 1);  // ClassPosition 0 counts from 0
    EXPECT_EQ(f->results[0].laps_complete, 8);
    EXPECT_TRUE(f->cars.empty());
    ASSERT_TRUE(f->player_car);
    EXPECT_EQ(f->player_car->car_id, 161);
    EXPECT_EQ(f->player_car->red_line_rpm, 13000.0f);
    ASSERT_TRUE(f->player);
    EXPECT_EQ(f->player->shift_lights, (ShiftLights{10560.0f, 11057.0f, 11473.0f, 11629.0f}));
    EXPECT_EQ(f->player->pit.pit_speed_limit, 22.222223f);  // 80 km/h
    EXPECT_EQ(f->player->pit.fuel_to_add, std::nullopt);
    if (HasFailure()) break;
  }
  EXPECT_EQ(frames, 390u);
  EXPECT_EQ(adapter.rejected_session_infos(), 0u);
}

// The operating system's shared memory, with the test simulator publishing its next tick each
// time the source waits for data: the source always finds a fresh sample, without a second
// thread and without a wait that runs into its timeout.
class LockStepMemory final : public platform::SharedMemoryOs {
 public:
  LockStepMemory(const std::string& prefix, test::TestSimulator& sim) : os_(prefix), sim_(sim) {}

  platform::Expected<platform::OsHandle, platform::OsError> open_mapping(std::string_view name) override {
    return os_.open_mapping(name);
  }
  platform::Expected<platform::SharedView, platform::OsError> map_view(platform::OsHandle mapping) override {
    return os_.map_view(mapping);
  }
  uint64_t region_size(const platform::SharedView& view) override { return os_.region_size(view); }
  platform::Expected<platform::OsHandle, platform::OsError> open_event(std::string_view name) override {
    return os_.open_event(name);
  }
  platform::WaitResult wait(platform::OsHandle event, uint32_t milliseconds) override {
    sim_.tick();
    return os_.wait(event, milliseconds);
  }
  void copy(const platform::SharedView& view, uint64_t offset, std::span<uint8_t> out) override {
    os_.copy(view, offset, out);
  }
  int32_t load_i32_acquire(const platform::SharedView& view, uint64_t offset) override {
    return os_.load_i32_acquire(view, offset);
  }
  void unmap_view(const platform::SharedView& view) override { os_.unmap_view(view); }
  void close_event(platform::OsHandle event) override { os_.close_event(event); }
  void close_mapping(platform::OsHandle mapping) override { os_.close_mapping(mapping); }

 private:
  platform::SystemSharedMemory os_;
  test::TestSimulator& sim_;
};

// The live source's events over the Monza memory image, up to the given number of frames.
std::vector<StreamEvent> monza_live_events(uint32_t frames) {
  std::vector<StreamEvent> events;
  const std::string prefix = test::unique_prefix();
  test::TestSimulator sim(test::load_memory_image(test::data_path("monza-live-memory.bin")),
                          test::TestSimulator::Options{prefix, true});
  LockStepMemory memory(prefix, sim);
  recording::LiveSystem system;
  system.memory = &memory;
  system.now = [] { return std::chrono::steady_clock::now(); };
  system.sleep = [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); };
  recording::LiveSource source = recording::LiveSource::make(60, std::move(system));
  uint32_t got = 0;
  while (got < frames && events.size() < frames + 10u) {
    auto next = source.next_event();
    if (!next) {
      ADD_FAILURE() << next.error().message();
      break;
    }
    if (!next->has_value()) {
      ADD_FAILURE() << "the live stream ended";
      break;
    }
    if ((*next)->kind() == StreamEvent::Kind::Frame) ++got;
    events.push_back(std::move(**next));
  }
  EXPECT_EQ(got, frames);
  return events;
}

// The image shows the player in the garage (CarIdxTrackSurface -1, CarIdxLapDistPct -1 for every
// car) with the camera on that car: the player's car is not in the world, neither is the car the
// camera follows, and no car runs on track, so the focus falls back to the player's car without
// marking it as the player's own, and the player's telemetry is left out although Speed reads.
TEST(RealTelemetryLive, MonzaFramesFocusThePlayersCarWithoutItsTelemetry) {
  const std::vector<StreamEvent> events = monza_live_events(30);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].kind(), StreamEvent::Kind::Layout);
  EXPECT_EQ(events[1].kind(), StreamEvent::Kind::SessionInfo);

  // The one driver, as the session info and the per-car arrays describe it.
  CarEntry car;
  car.car_number = "64";
  car.user_name = "George v Rensburg";
  car.lic_string = "R 0.01";
  car.team_name = "George v Rensburg";
  car.user_id = 450313;
  car.car = PlayerCar{"mercedesw13", "Mercedes-AMG W13 E Performance", "Mercedes W13", 161, std::nullopt};
  car.car_idx = 0;
  car.gear = -1;  // CarIdxGear -1 lies inside the accepted range -1..10
  car.steer = 0.0f;
  car.session_flags = 0;
  car.running_status = RunningStatus::Unknown;  // ResultsPositions is empty
  car.result_state = ResultRowState::NoRow;
  car.lap = -1;
  car.lap_completed = -1;
  car.lap_dist_pct = -1.0f;
  car.track_surface = 0;

  IracingAdapter adapter;
  sdk::SharedLayout layout;
  uint32_t frames = 0;
  for (const StreamEvent& event : events) {
    if (const auto* l = event.get_if<StreamEvent::Layout>()) layout = l->layout;
    const SimFrame* f = adapter.on_event(event);
    const auto* sample = event.get_if<StreamEvent::Frame>();
    if (sample == nullptr) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    SCOPED_TRACE("frame " + std::to_string(frames));
    ++frames;
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(layout);
    const RawSample raw{*layout, sample->sample.bytes()};
    EXPECT_EQ(f->tick, sample->tick);
    EXPECT_EQ(std::bit_cast<uint64_t>(f->session_time), std::bit_cast<uint64_t>(raw.f64("SessionTime")));

    ASSERT_EQ(f->cars.size(), 1u);
    CarEntry expected = car;
    // Not meaningful without a result row; whatever the adapter keeps there is its own.
    expected.result_last_time = f->cars[0].result_last_time;
    expected.result_laps_complete = f->cars[0].result_laps_complete;
    EXPECT_EQ(f->cars[0], expected);
    EXPECT_FALSE(f->cars[0].in_world());
    EXPECT_EQ(raw.i32("CamCarIdx"), 0);
    EXPECT_EQ(f->player_car_idx, 0u);
    EXPECT_EQ(f->focus_car_idx, f->player_car_idx);
    EXPECT_EQ(f->player, std::nullopt);

    EXPECT_EQ(f->camera_state, 83);
    EXPECT_EQ(f->sector_starts, (std::vector<float>{0.0f, 0.345492f, 0.475864f, 0.657524f, 0.853068f}));
    EXPECT_EQ(f->track_name, "monza full");
    EXPECT_EQ(f->track_length_m, 5750.0f);
    EXPECT_EQ(f->rubber_state, RubberState::LowUsage);
    EXPECT_EQ(f->session_phase, SessionPhase::Testing);
    EXPECT_TRUE(f->results.empty());
    EXPECT_EQ(f->session_state, 4);
    EXPECT_EQ(f->session_flags, 0x10000200);
    // SessionTimeRemain reads exactly seven days and SessionLapsRemainEx 32767: both mean
    // "no limit" and fall outside their ranges.
    EXPECT_EQ(f->session_time_remaining, std::nullopt);
    EXPECT_EQ(f->laps_remaining, std::nullopt);
    EXPECT_EQ(f->track_temp, 30.0f);  // TrackTempCrew
    ASSERT_TRUE(f->player_car);
    EXPECT_EQ(f->player_car->red_line_rpm, 13000.0f);
    ASSERT_TRUE(f->system);
    EXPECT_EQ(f->system->frame_rate, raw.f32("FrameRate"));
    if (HasFailure()) break;
  }
  EXPECT_EQ(frames, 30u);
  EXPECT_EQ(adapter.rejected_session_infos(), 0u);
}

// A live stream written to a recording and read back gives the same frames, event for event:
// the recorded layout (names, types, units) binds the same channels and the samples come back
// bit for bit. The image holds no NaN in any float channel, so the frames compare with ==.
TEST(RealTelemetryLive, RecordedLiveStreamReplaysToTheSameFrames) {
  const std::vector<StreamEvent> live = monza_live_events(30);
  ASSERT_FALSE(live.empty());
  test::TempDir dir;
  test::write_recording(dir, "live.tlrc", live, 8);  // several chunks
  auto reader = test::open_recording(dir.file("live.tlrc"));
  ASSERT_TRUE(reader) << reader.error().message();
  const test::Replay replayed = test::replay(*reader);
  ASSERT_FALSE(replayed.error) << replayed.error->message();
  ASSERT_EQ(replayed.events.size(), live.size());

  IracingAdapter from_live;
  IracingAdapter from_recording;
  uint32_t frames = 0;
  for (size_t i = 0; i < live.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    ASSERT_TRUE(test::same_event(live[i], replayed.events[i]));
    const SimFrame* a = from_live.on_event(live[i]);
    const SimFrame* b = from_recording.on_event(replayed.events[i]);
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a == nullptr) continue;
    ++frames;
    EXPECT_FALSE(a->cars.empty());
    EXPECT_TRUE(*a == *b);
  }
  EXPECT_EQ(frames, 30u);
}

}  // namespace
}  // namespace revaz::sim
