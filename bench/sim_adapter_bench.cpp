// IracingAdapter::on_event over the frames of a telemetry stream, in two shapes:
//   - Disk: every event of the Tsukuba .ibt fixture, read into memory first, so only the adapter
//     is timed (one driver, the full channel set of a real file).
//   - Live60: a synthetic full-grid stream: 60 drivers, every per-car array with 64 slots, the
//     player's whole channel set and a few hundred different samples in which the cars move,
//     some drive through pit road and the focus passes from the player to the camera car and to
//     the best placed car.
// Each reports frames per second (items_per_second) and the heap allocations per frame once the
// adapter has seen every sample once; a steady-state frame must allocate nothing, so any
// allocation is reported as an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/little_endian.h"
#include "recording/byte_block.h"
#include "recording/ibt/ibt_reader.h"
#include "recording/stream_event.h"
#include "sdk/layout.h"
#include "sdk/session/session_info.h"
#include "sdk/var_header.h"
#include "sdk/var_type.h"
#include "sim/iracing/iracing_adapter.h"

#include "common/allocation_counter.h"

namespace {

using revaz::recording::ByteBlock;
using revaz::recording::StreamEvent;
using revaz::sdk::VarType;
using revaz::sim::IracingAdapter;
using revaz::sim::SimFrame;

// A stream split as the benchmarks feed it: layout and session info once, then the frames.
struct Stream {
  std::vector<StreamEvent> setup;
  std::vector<StreamEvent> frames;
};

// Feeds every frame once; returns how many gave a frame. Reads a few fields of each so the work
// cannot be dropped.
size_t feed_frames(IracingAdapter& adapter, const std::vector<StreamEvent>& frames) {
  size_t built = 0;
  double sum = 0;
  for (const StreamEvent& event : frames) {
    const SimFrame* frame = adapter.on_event(event);
    if (frame == nullptr) continue;
    ++built;
    sum += frame->session_time + frame->focus_car_idx.value_or(0);
    if (frame->player) sum += frame->player->speed;
    if (!frame->cars.empty()) sum += frame->cars.back().lap_dist_pct + frame->cars.back().pit_entries;
  }
  benchmark::DoNotOptimize(sum);
  return built;
}

// Runs the benchmark over the stream: setup events, one warm-up pass, one counted pass for the
// allocations, then timed passes.
void run_adapter(benchmark::State& state, const Stream& stream) {
  if (stream.frames.empty()) return state.SkipWithError("the stream has no frames");
  IracingAdapter adapter;
  for (const StreamEvent& event : stream.setup) adapter.on_event(event);
  if (adapter.rejected_session_infos() != 0) return state.SkipWithError("the session-info text did not parse");
  if (feed_frames(adapter, stream.frames) != stream.frames.size()) {
    return state.SkipWithError("some frame events gave no frame");
  }

  if (!allocations_are_counted()) {
    return state.SkipWithError("the replaced operator new is not in use; allocations cannot be counted");
  }

  const uint64_t before = allocations_so_far();
  feed_frames(adapter, stream.frames);
  const uint64_t allocations = allocations_so_far() - before;
  const double per_frame = static_cast<double>(allocations) / static_cast<double>(stream.frames.size());

  for (auto _ : state) feed_frames(adapter, stream.frames);

  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stream.frames.size()));
  state.counters["frames"] = static_cast<double>(stream.frames.size());
  state.counters["allocs_per_frame"] = per_frame;
  if (allocations != 0) {
    const std::string message = "steady-state frames allocate: " + std::to_string(allocations) + " allocations over " +
                                std::to_string(stream.frames.size()) + " frames";
    state.SkipWithError(message.c_str());
  }
}

// ---- Disk: the Tsukuba fixture ----

Stream read_fixture(std::string& error) {
  Stream stream;
  auto file = revaz::platform::File::open_read(std::string(REVAZ_TEST_DATA_DIR) + "/tsukuba-formulavee-2laps.ibt");
  if (!file) {
    error = file.error().text();
    return stream;
  }
  auto reader = revaz::recording::IbtReader::open(std::move(*file));
  if (!reader) {
    error = reader.error().message();
    return stream;
  }
  for (;;) {
    auto event = reader->next_event();
    if (!event) {
      error = event.error().message();
      return stream;
    }
    if (!*event) break;
    if ((*event)->kind() == StreamEvent::Kind::Frame) {
      stream.frames.push_back(std::move(**event));
    } else {
      stream.setup.push_back(std::move(**event));
    }
  }
  return stream;
}

void BM_AdapterDisk(benchmark::State& state) {
  std::string error;
  const Stream stream = read_fixture(error);
  if (!error.empty()) return state.SkipWithError(error.c_str());
  run_adapter(state, stream);
}
BENCHMARK(BM_AdapterDisk)->Unit(benchmark::kMillisecond);

// ---- Live60: a synthetic full grid ----

constexpr int kDrivers = 60;
constexpr uint64_t kCarSlots = 64;
constexpr int kSamples = 400;
constexpr int kPlayerCarIdx = 7;
constexpr int kRaceSessionNum = 2;

struct Channel {
  std::string name;
  VarType type;
  uint64_t count = 1;
  std::string unit = {};
};

std::vector<Channel> live_channels() {
  using enum VarType;
  std::vector<Channel> c = {
      {"SessionTime", Double, 1, "s"},
      {"SessionTick", Int},
      {"SessionNum", Int},
      {"SessionState", Int},
      {"SessionUniqueID", Int},
      {"SessionFlags", BitField},
      {"SessionTimeRemain", Double, 1, "s"},
      {"SessionLapsRemainEx", Int},
      {"SessionTimeOfDay", Float, 1, "s"},
      {"PlayerCarIdx", Int},
      {"CamCarIdx", Int},
      {"CamCameraNumber", Int},
      {"CamCameraState", BitField},
      {"TrackTemp", Float, 1, "C"},
      {"TrackTempCrew", Float, 1, "C"},
      {"AirTemp", Float, 1, "C"},
      {"WindVel", Float, 1, "m/s"},
      {"WindDir", Float, 1, "rad"},
      {"TrackWetness", Int},
      {"RelativeHumidity", Float, 1, "%"},
      {"Precipitation", Float, 1, "%"},
      {"FrameRate", Float, 1, "fps"},
      {"CpuUsageFG", Float, 1, "%"},
      {"CpuUsageBG", Float, 1, "%"},
      {"GpuUsage", Float, 1, "%"},
      {"IsGarageVisible", Bool},
      {"IsReplayPlaying", Bool},
      {"IsOnTrack", Bool},
      {"IsInGarage", Bool},
      {"OnPitRoad", Bool},
      {"CarIdxLap", Int, kCarSlots},
      {"CarIdxLapCompleted", Int, kCarSlots},
      {"CarIdxLapDistPct", Float, kCarSlots, "%"},
      {"CarIdxTrackSurface", Int, kCarSlots},
      {"CarIdxOnPitRoad", Bool, kCarSlots},
      {"CarIdxPosition", Int, kCarSlots},
      {"CarIdxClassPosition", Int, kCarSlots},
      {"CarIdxF2Time", Float, kCarSlots, "s"},
      {"CarIdxEstTime", Float, kCarSlots, "s"},
      {"CarIdxLastLapTime", Float, kCarSlots, "s"},
      {"CarIdxBestLapTime", Float, kCarSlots, "s"},
      {"CarIdxTireCompound", Int, kCarSlots},
      {"CarIdxGear", Int, kCarSlots},
      {"CarIdxRPM", Float, kCarSlots, "revs/min"},
      {"CarIdxSteer", Float, kCarSlots, "rad"},
      {"CarIdxSessionFlags", BitField, kCarSlots},
      {"SteeringWheelAngle", Float, 1, "rad"},
      {"SteeringWheelAngleMax", Float, 1, "rad"},
      {"Throttle", Float, 1, "%"},
      {"Brake", Float, 1, "%"},
      {"Clutch", Float, 1, "%"},
      {"Gear", Int},
      {"RPM", Float, 1, "revs/min"},
      {"PlayerCarSLFirstRPM", Float, 1, "revs/min"},
      {"PlayerCarSLShiftRPM", Float, 1, "revs/min"},
      {"PlayerCarSLLastRPM", Float, 1, "revs/min"},
      {"PlayerCarSLBlinkRPM", Float, 1, "revs/min"},
      {"Lap", Int},
      {"LapCompleted", Int},
      {"LapDist", Float, 1, "m"},
      {"LapDistPct", Float, 1, "%"},
      {"LapBestLapTime", Float, 1, "s"},
      {"LapLastLapTime", Float, 1, "s"},
      {"LapCurrentLapTime", Float, 1, "s"},
      {"Speed", Float, 1, "m/s"},
      {"Yaw", Float, 1, "rad"},
      {"YawNorth", Float, 1, "rad"},
      {"YawRate", Float, 1, "rad/s"},
      {"LatAccel", Float, 1, "m/s^2"},
      {"LongAccel", Float, 1, "m/s^2"},
      {"PlayerCarMyIncidentCount", Int},
      {"PlayerCarTeamIncidentCount", Int},
      {"PlayerCarInPitStall", Bool},
      {"PlayerCarPitSvStatus", Int},
      {"CarLeftRight", Int},
      {"PitstopActive", Bool},
      {"PitRepairLeft", Float, 1, "s"},
      {"PitOptRepairLeft", Float, 1, "s"},
      {"PitSvFlags", BitField},
      {"PitSvFuel", Float, 1, "l"},
      {"PitSvLFP", Float, 1, "kPa"},
      {"PitSvRFP", Float, 1, "kPa"},
      {"PitSvLRP", Float, 1, "kPa"},
      {"PitSvRRP", Float, 1, "kPa"},
      {"PitSvTireCompound", Int},
      {"BrakeABSactive", Bool},
      {"EngineWarnings", BitField},
      {"FuelLevel", Float, 1, "l"},
      {"FuelLevelPct", Float, 1, "%"},
      {"FuelUsePerHour", Float, 1, "kg/h"},
      {"OilTemp", Float, 1, "C"},
      {"WaterTemp", Float, 1, "C"},
      {"dcTractionControl", Float},
      {"dcTractionControl2", Float},
      {"dcABS", Float},
      {"dcBrakeBias", Float},
      {"dcEnginePower", Float},
      {"dcFuelMixture", Float},
  };
  for (const char* name : {"Best", "Optimal", "SessionBest", "SessionOptimal"}) {
    const std::string stem = std::string("LapDeltaTo") + name + "Lap";
    c.push_back({stem, Float, 1, "s"});
    c.push_back({stem + "_DD", Float, 1, "s/s"});
    c.push_back({stem + "_OK", Bool});
  }
  for (const char* set : {"TireSets", "FrontTireSets", "RearTireSets", "LeftTireSets", "RightTireSets", "LFTires",
                          "RFTires", "LRTires", "RRTires"}) {
    c.push_back({std::string(set) + "Available", Int});
    c.push_back({std::string(set) + "Used", Int});
  }
  for (const char* corner : {"LF", "RF", "LR", "RR"}) {
    for (const char* stem : {"temp", "tempC", "wear"}) {
      for (const char* side : {"L", "M", "R"}) {
        c.push_back({std::string(corner) + stem + side, Float, 1, stem[0] == 'w' ? "%" : "C"});
      }
    }
    c.push_back({std::string(corner) + "pressure", Float, 1, "kPa"});
    c.push_back({std::string(corner) + "coldPressure", Float, 1, "kPa"});
  }
  return c;
}

// Channels one after another, the first at an odd offset as in the simulator's own layouts.
revaz::sdk::SharedLayout live_layout() {
  std::vector<revaz::sdk::VarHeader> vars;
  uint64_t at = 1;
  for (const Channel& c : live_channels()) {
    vars.push_back({.type = c.type, .offset = at, .count = c.count, .countAsTime = false, .name = c.name, .desc = {}, .unit = c.unit});
    at += revaz::sdk::var_type_size(c.type) * c.count;
  }
  return revaz::sdk::Layout::make(std::move(vars), 60, at);
}

// One sample of a layout, written channel by channel.
class SampleWriter {
 public:
  explicit SampleWriter(const revaz::sdk::Layout& layout) : layout_(layout), bytes_(layout.sample_len(), 0) {}

  void set(std::string_view name, double value, uint64_t index = 0) {
    using revaz::platform::store_le;
    const revaz::sdk::VarHeader* var = layout_.find(name);
    if (var == nullptr || index >= var->count) {
      std::fprintf(stderr, "sim_adapter_bench: no channel %.*s[%llu]\n", static_cast<int>(name.size()), name.data(),
                   static_cast<unsigned long long>(index));
      std::abort();
    }
    uint8_t* p = bytes_.data() + var->offset + index * revaz::sdk::var_type_size(var->type);
    switch (var->type) {
      case VarType::Char: *p = static_cast<uint8_t>(value); break;
      case VarType::Bool: *p = value != 0.0 ? 1 : 0; break;
      case VarType::Int:
      case VarType::BitField: store_le<uint32_t>(p, static_cast<uint32_t>(static_cast<int64_t>(value))); break;
      case VarType::Float: store_le<float>(p, static_cast<float>(value)); break;
      case VarType::Double: store_le<double>(p, value); break;
    }
  }

  ByteBlock take() { return ByteBlock::adopt(std::move(bytes_)); }

 private:
  const revaz::sdk::Layout& layout_;
  std::vector<uint8_t> bytes_;
};

// Two classes, every third car in the second.
bool in_cup_class(int car) { return car % 3 == 2; }

const char* const kFirstNames[] = {"Max", "Lena", "Jonas", "Sofia", "Mateo", "Aiko", "Pierre", "Amélie", "Lars", "Zoë"};
const char* const kLastNames[] = {"Teichert", "Okafor", "Nakamura", "Rossi", "Lindqvist", "Dubois", "García",
                                  "Kowalski", "O'Brien", "van der Berg", "Müller", "Silva"};

std::string driver_name(int car) {
  return std::string(kFirstNames[car % 10]) + " " + kLastNames[(car * 7) % 12] + (car >= 30 ? "2" : "");
}

// A race weekend of 60 drivers: practice, qualifying and a race with one result row per car.
std::string live_session_text() {
  std::string t =
      "---\n"
      "WeekendInfo:\n"
      " TrackName: spa up\n"
      " TrackID: 525\n"
      " TrackLength: 6.9012 km\n"
      " TrackDisplayName: Circuit de Spa-Francorchamps\n"
      " TrackDisplayShortName: Spa\n"
      " TrackConfigName: Grand Prix Pits\n"
      " TrackCity: Stavelot\n"
      " TrackCountry: Belgium\n"
      " TrackNumTurns: 20\n"
      " TrackPitSpeedLimit: 60.00 kph\n"
      " TrackType: road course\n"
      " SeriesID: 285\n"
      " SeasonID: 4845\n"
      " SessionID: 251234567\n"
      " SubSessionID: 71234567\n"
      " LeagueID: 0\n"
      " Official: 1\n"
      " RaceWeek: 5\n"
      " EventType: Race\n"
      " Category: Road\n"
      " SimMode: full\n"
      " NumCarClasses: 2\n"
      " NumCarTypes: 2\n"
      " SeasonYear: 2025\n"
      " SeasonQuarter: 2\n"
      " WeekendOptions:\n"
      "  NumStarters: 60\n"
      "  StartingGrid: 2x2 inline pole on left\n"
      "  IncidentLimit: 25\n"
      "\n"
      "SessionInfo:\n"
      " Sessions:\n"
      " - SessionNum: 0\n"
      "   SessionLaps: unlimited\n"
      "   SessionTime: 1800.0000 sec\n"
      "   SessionType: Practice\n"
      "   SessionTrackRubberState: moderately low usage\n"
      "   SessionName: PRACTICE\n"
      "   ResultsPositions:\n"
      "   ResultsNumCautionFlags: 0\n"
      " - SessionNum: 1\n"
      "   SessionLaps: 2\n"
      "   SessionTime: 600.0000 sec\n"
      "   SessionType: Lone Qualify\n"
      "   SessionTrackRubberState: carry over\n"
      "   SessionName: QUALIFY\n"
      "   ResultsPositions:\n"
      "   ResultsNumCautionFlags: 0\n"
      " - SessionNum: 2\n"
      "   SessionLaps: 25\n"
      "   SessionTime: unlimited\n"
      "   SessionType: Race\n"
      "   SessionTrackRubberState: carry over\n"
      "   SessionName: RACE\n"
      "   ResultsPositions:\n";
  for (int p = 0; p < kDrivers; ++p) {
    const int car = (p * 37) % kDrivers;  // a grid order that is not the car order
    t += "   - Position: " + std::to_string(p + 1) + "\n";
    t += "     ClassPosition: " + std::to_string(p / 3) + "\n";
    t += "     CarIdx: " + std::to_string(car) + "\n";
    t += "     Lap: 3\n";
    t += "     Time: 0.0000\n";
    t += "     FastestLap: 2\n";
    t += "     FastestTime: " + std::to_string(137.5 + p * 0.113) + "\n";
    t += "     LastTime: " + std::to_string(138.2 + p * 0.097) + "\n";
    t += "     LapsLed: " + std::string(p == 0 ? "3" : "0") + "\n";
    t += "     LapsComplete: " + std::string(p < 55 ? "3" : "2") + "\n";
    t += "     JokerLapsComplete: 0\n";
    t += "     LapsDriven: 3.000\n";
    t += "     Incidents: " + std::to_string(p % 5) + "\n";
    t += "     ReasonOutId: " + std::string(p < 58 ? "0" : "32") + "\n";
    t += "     ReasonOutStr: " + std::string(p < 58 ? "Running" : "Disconnected") + "\n";
  }
  t += "   ResultsNumCautionFlags: 1\n"
       "\n"
       "CameraInfo:\n"
       " Groups:\n";
  const char* const groups[] = {"Nose", "Gearbox", "Roll Bar", "Cockpit", "Scenic", "TV1", "TV2", "Chase", "Blimp"};
  for (int g = 0; g < 9; ++g) {
    t += " - GroupNum: " + std::to_string(g + 1) + "\n   GroupName: " + groups[g] + "\n";
    if (g == 4) t += "   IsScenic: true\n";
  }
  t += "\n"
       "DriverInfo:\n"
       " DriverCarIdx: " + std::to_string(kPlayerCarIdx) + "\n"
       " DriverUserID: " + std::to_string(400000 + kPlayerCarIdx) + "\n"
       " PaceCarIdx: -1\n"
       " DriverCarIdleRPM: 1200.000\n"
       " DriverCarRedLine: 8500.000\n"
       " DriverCarFuelMaxLtr: 120.000\n"
       " DriverCarMaxFuelPct: 1.000\n"
       " DriverCarSLFirstRPM: 7000.000\n"
       " DriverCarSLShiftRPM: 7800.000\n"
       " DriverCarSLLastRPM: 8000.000\n"
       " DriverCarSLBlinkRPM: 8300.000\n"
       " DriverPitTrkPct: 0.951234\n"
       " DriverCarEstLapTime: 137.9012\n"
       " Drivers:\n";
  for (int car = 0; car < kDrivers; ++car) {
    const bool cup = in_cup_class(car);
    const std::string name = driver_name(car);
    t += " - CarIdx: " + std::to_string(car) + "\n";
    t += "   UserName: " + name + "\n";
    t += "   AbbrevName: \"" + std::string(kLastNames[(car * 7) % 12]) + ", " + kFirstNames[car % 10][0] + "\"\n";
    t += "   Initials: " + std::string(1, kFirstNames[car % 10][0]) + kLastNames[(car * 7) % 12][0] + "\n";
    t += "   UserID: " + std::to_string(400000 + car) + "\n";
    t += "   TeamID: 0\n";
    t += "   TeamName: " + (car % 4 == 0 ? std::string("Apex Racing Team ") + std::to_string(car / 4) : name) + "\n";
    t += "   CarNumber: \"" + std::to_string(car + 2) + "\"\n";
    t += "   CarNumberRaw: " + std::to_string(car + 2) + "\n";
    t += cup ? "   CarPath: porsche992cup\n   CarID: 143\n" : "   CarPath: bmwm4gt3\n   CarID: 132\n";
    t += cup ? "   CarClassID: 3104\n" : "   CarClassID: 4091\n";
    t += "   CarIsPaceCar: 0\n";
    t += "   CarIsAI: 0\n";
    t += "   CarIsElectric: 0\n";
    t += cup ? "   CarScreenName: Porsche 911 GT3 Cup (992)\n   CarScreenNameShort: Porsche 911 Cup\n"
             : "   CarScreenName: BMW M4 GT3\n   CarScreenNameShort: BMW M4 GT3\n";
    t += cup ? "   CarClassShortName: Cup\n" : "   CarClassShortName: GT3 Class\n";
    t += cup ? "   CarClassRelSpeed: 48\n" : "   CarClassRelSpeed: 52\n";
    t += cup ? "   CarClassColor: 0xae6bff\n" : "   CarClassColor: 0xffda59\n";
    t += cup ? "   CarClassEstLapTime: 143.1234\n" : "   CarClassEstLapTime: 137.9012\n";
    t += "   IRating: " + std::to_string(1350 + car * 41) + "\n";
    t += "   LicLevel: 16\n";
    t += "   LicSubLevel: " + std::to_string(200 + car * 3) + "\n";
    t += "   LicString: A " + std::to_string(2 + car % 3) + "." + std::to_string(10 + car) + "\n";
    t += "   LicColor: 0x0153db\n";
    t += "   IsSpectator: 0\n";
    t += "   FlairName: " + std::string(car % 2 == 0 ? "Belgium" : "-none-") + "\n";
    t += "   FlairID: " + std::to_string(car % 2 == 0 ? 23 : 0) + "\n";
    t += "   CurDriverIncidentCount: " + std::to_string(car % 5) + "\n";
    t += "   TeamIncidentCount: " + std::to_string(car % 5) + "\n";
  }
  t += "\n"
       "SplitTimeInfo:\n"
       " Sectors:\n";
  const double sectors[] = {0.0, 0.187, 0.411, 0.62, 0.83};
  for (int s = 0; s < 5; ++s) {
    t += " - SectorNum: " + std::to_string(s) + "\n   SectorStartPct: " + std::to_string(sectors[s]) + "\n";
  }
  t += "\n...\n";
  return t;
}

// The race after three laps: every car laps at its own pace; every fifth car drives through pit
// road once; car 59 sits in the garage for the first 50 samples; the player is out of the world
// from sample 200 to 259, the camera follows a car that changes every 20 samples and shows no car
// from sample 230 to 259, so the focus passes through every rule.
Stream live_stream(std::string& error) {
  const revaz::sdk::SharedLayout layout = live_layout();
  Stream stream;
  stream.setup.push_back(StreamEvent::layout(layout));
  stream.setup.push_back(StreamEvent::session_info(1, std::make_shared<const std::string>(live_session_text())));

  std::array<double, kDrivers> start{};
  std::array<double, kDrivers> pace{};
  for (int car = 0; car < kDrivers; ++car) {
    start[car] = 3.0 + 0.9 * (1.0 - static_cast<double>(car) / kDrivers);
    pace[car] = (in_cup_class(car) ? 1.0 / (143.0 * 60) : 1.0 / (138.0 * 60)) * (1.0 + 0.0007 * (car % 9));
  }
  for (int t = 0; t < kSamples; ++t) {
    SampleWriter w(*layout);
    const double session_time = 2400.0 + t / 60.0;
    w.set("SessionTime", session_time);
    w.set("SessionTick", 144000 + t);
    w.set("SessionNum", kRaceSessionNum);
    w.set("SessionState", 4);
    w.set("SessionUniqueID", 3);
    w.set("SessionFlags", t < 120 ? 0x00040004 : 0x00040000);
    w.set("SessionTimeRemain", 604800.0 - session_time);
    w.set("SessionLapsRemainEx", 22);
    w.set("SessionTimeOfDay", 50400.0 + session_time);
    w.set("PlayerCarIdx", kPlayerCarIdx);
    w.set("CamCarIdx", t >= 230 && t < 260 ? -1 : (t / 20 * 13) % kDrivers);
    w.set("CamCameraNumber", 1);
    w.set("CamCameraState", 0x0008);
    w.set("TrackTemp", 31.5);
    w.set("TrackTempCrew", 31.2 + t * 0.001);
    w.set("AirTemp", 22.4);
    w.set("WindVel", 2.1);
    w.set("WindDir", 1.3);
    w.set("TrackWetness", 1);
    w.set("RelativeHumidity", 0.55);
    w.set("Precipitation", 0.0);
    w.set("FrameRate", 118.0 + (t % 7));
    w.set("CpuUsageFG", 0.41);
    w.set("CpuUsageBG", 0.12);
    w.set("GpuUsage", 0.87);
    w.set("IsGarageVisible", 0);

    // Progress of each car, for positions.
    std::array<double, kDrivers> progress{};
    std::array<bool, kDrivers> in_world{};
    for (int car = 0; car < kDrivers; ++car) {
      progress[car] = start[car] + pace[car] * t;
      in_world[car] = !(car == 59 && t < 50) && !(car == kPlayerCarIdx && t >= 200 && t < 260);
    }
    std::array<int, kDrivers> order{};
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return progress[a] > progress[b]; });
    std::array<int, kDrivers> position{};
    std::array<int, kDrivers> class_position{};
    int class_count[2] = {0, 0};
    for (int p = 0; p < kDrivers; ++p) {
      position[order[p]] = p + 1;
      class_position[order[p]] = ++class_count[in_cup_class(order[p]) ? 1 : 0];
    }

    for (int car = 0; car < kDrivers; ++car) {
      const double pct = progress[car] - std::floor(progress[car]);
      const int lap = static_cast<int>(std::floor(progress[car]));
      const bool pit = car % 5 == 0 && ((t + car * 13) % kSamples) < 60;
      const bool world = in_world[car];
      w.set("CarIdxLap", world ? lap + 1 : -1, car);
      w.set("CarIdxLapCompleted", world ? lap : -1, car);
      w.set("CarIdxLapDistPct", world ? pct : -1.0, car);
      w.set("CarIdxTrackSurface", !world ? -1 : pit ? ((t + car) % 60 < 20 ? 1 : 2) : (car == 23 && t % 50 < 5 ? 0 : 3),
            car);
      w.set("CarIdxOnPitRoad", world && pit ? 1 : 0, car);
      w.set("CarIdxPosition", world ? position[car] : 0, car);
      w.set("CarIdxClassPosition", world ? class_position[car] : 0, car);
      w.set("CarIdxF2Time", world ? (position[car] - 1) * 0.731 : 0.0, car);
      w.set("CarIdxEstTime", world ? pct * 137.9 : 0.0, car);
      w.set("CarIdxLastLapTime", 138.2 + car * 0.05, car);
      w.set("CarIdxBestLapTime", 137.5 + car * 0.04, car);
      w.set("CarIdxTireCompound", pit ? 1 : 0, car);
      w.set("CarIdxGear", world ? 1 + (t + car) % 6 : 0, car);
      w.set("CarIdxRPM", world ? 5200.0 + ((t * 37 + car * 101) % 3000) : 0.0, car);
      w.set("CarIdxSteer", std::sin((t + car) * 0.05) * 0.3, car);
      w.set("CarIdxSessionFlags", car == 23 ? 0x00200000 : 0x00000004, car);
    }
    for (uint64_t slot = kDrivers; slot < kCarSlots; ++slot) {
      w.set("CarIdxLapDistPct", -1.0, slot);
      w.set("CarIdxTrackSurface", -1, slot);
      w.set("CarIdxLap", -1, slot);
      w.set("CarIdxLapCompleted", -1, slot);
    }

    // The player's car.
    const double pct = progress[kPlayerCarIdx] - std::floor(progress[kPlayerCarIdx]);
    const bool on_track = in_world[kPlayerCarIdx];
    const double phase = t * 0.07;
    w.set("IsOnTrack", on_track ? 1 : 0);
    w.set("IsInGarage", on_track ? 0 : 1);
    w.set("OnPitRoad", 0);
    w.set("SteeringWheelAngle", std::sin(phase) * 1.2);
    w.set("SteeringWheelAngleMax", 7.85);
    w.set("Throttle", 0.5 + 0.5 * std::sin(phase));
    w.set("Brake", std::max(0.0, -std::sin(phase)));
    w.set("Clutch", 1.0);
    w.set("Gear", 1 + t % 6);
    w.set("RPM", 5400.0 + 3000.0 * (0.5 + 0.5 * std::sin(phase * 2)));
    w.set("PlayerCarSLFirstRPM", 7000.0);
    w.set("PlayerCarSLShiftRPM", 7800.0);
    w.set("PlayerCarSLLastRPM", 8000.0);
    w.set("PlayerCarSLBlinkRPM", 8300.0);
    w.set("Lap", std::floor(progress[kPlayerCarIdx]) + 1);
    w.set("LapCompleted", std::floor(progress[kPlayerCarIdx]));
    w.set("LapDist", pct * 6901.2);
    w.set("LapDistPct", pct);
    w.set("LapBestLapTime", 137.8);
    w.set("LapLastLapTime", 138.4);
    w.set("LapCurrentLapTime", pct * 138.0);
    w.set("Speed", on_track ? 45.0 + 30.0 * std::sin(phase) : 0.0);
    w.set("Yaw", phase);
    w.set("YawNorth", phase + 0.6);
    w.set("YawRate", std::cos(phase) * 0.4);
    w.set("LatAccel", std::sin(phase) * 14.0);
    w.set("LongAccel", std::cos(phase) * 9.0);
    w.set("PlayerCarMyIncidentCount", 2);
    w.set("PlayerCarTeamIncidentCount", 2);
    w.set("PlayerCarInPitStall", 0);
    w.set("PlayerCarPitSvStatus", 0);
    w.set("CarLeftRight", t % 5);
    w.set("PitstopActive", 0);
    w.set("PitRepairLeft", 0.0);
    w.set("PitOptRepairLeft", 0.0);
    w.set("PitSvFlags", 0x1f);
    w.set("PitSvFuel", 40.0);
    for (const char* p : {"PitSvLFP", "PitSvRFP", "PitSvLRP", "PitSvRRP"}) w.set(p, 165.0);
    w.set("PitSvTireCompound", 0);
    w.set("BrakeABSactive", t % 9 == 0 ? 1 : 0);
    w.set("EngineWarnings", t % 50 == 0 ? 0x20 : 0);
    w.set("FuelLevel", 80.0 - t * 0.01);
    w.set("FuelLevelPct", (80.0 - t * 0.01) / 120.0);
    w.set("FuelUsePerHour", 62.0);
    w.set("OilTemp", 104.0);
    w.set("WaterTemp", 92.0);
    w.set("dcTractionControl", 4.0);
    w.set("dcTractionControl2", 3.0);
    w.set("dcABS", 5.0);
    w.set("dcBrakeBias", 53.5);
    w.set("dcEnginePower", 1.0);
    w.set("dcFuelMixture", 2.0);
    for (const char* name : {"Best", "Optimal", "SessionBest", "SessionOptimal"}) {
      const std::string stem = std::string("LapDeltaTo") + name + "Lap";
      w.set(stem, std::sin(phase) * 0.8);
      w.set(stem + "_DD", std::cos(phase) * 0.01);
      w.set(stem + "_OK", t % 30 != 0 ? 1 : 0);
    }
    for (const char* set : {"TireSets", "FrontTireSets", "RearTireSets", "LeftTireSets", "RightTireSets", "LFTires",
                            "RFTires", "LRTires", "RRTires"}) {
      w.set(std::string(set) + "Available", 255);
      w.set(std::string(set) + "Used", 1);
    }
    for (const char* corner : {"LF", "RF", "LR", "RR"}) {
      for (const char* side : {"L", "M", "R"}) {
        w.set(std::string(corner) + "temp" + side, 85.0 + (t % 11));
        w.set(std::string(corner) + "tempC" + side, 90.0 + (t % 7));
        w.set(std::string(corner) + "wear" + side, 0.97);
      }
      w.set(std::string(corner) + "pressure", 172.0);
      w.set(std::string(corner) + "coldPressure", 165.0);
    }
    stream.frames.push_back(StreamEvent::frame(w.take(), static_cast<uint32_t>(144000 + t)));
  }

  // The text must give the full grid, or the benchmark measures something smaller.
  const auto parsed = revaz::sdk::parse_session_info(live_session_text());
  if (!parsed) {
    error = parsed.error().message();
  } else if (parsed->DriverInfo.Drivers.size() != kDrivers || parsed->SessionInfo.Sessions.size() != 3 ||
             parsed->SessionInfo.Sessions[2].ResultsPositions.size() != kDrivers) {
    error = "the session-info text did not come out as 60 drivers and 60 result rows";
  }
  return stream;
}

// The stream is only worth timing if it takes the paths it was built for: pit-road entries
// counted, and the focus on the player, on the camera car and on the best placed car.
std::string check_live_paths(const Stream& stream) {
  IracingAdapter adapter;
  for (const StreamEvent& event : stream.setup) adapter.on_event(event);
  uint32_t pit_entries = 0;
  int player_focus = 0;
  int other_focus = 0;
  for (const StreamEvent& event : stream.frames) {
    const SimFrame* frame = adapter.on_event(event);
    if (frame == nullptr) return "a frame event gave no frame";
    if (frame->cars.size() != kDrivers) return "a frame without the full grid";
    if (frame->player) {
      ++player_focus;
    } else {
      ++other_focus;
    }
    for (const auto& car : frame->cars) pit_entries += car.pit_entries;
  }
  if (pit_entries == 0) return "no pit-road entry was counted";
  if (player_focus == 0 || other_focus == 0) return "the focus never left the player, or never was the player";
  return {};
}

void BM_AdapterLive60(benchmark::State& state) {
  std::string error;
  const Stream stream = live_stream(error);
  if (error.empty()) error = check_live_paths(stream);
  if (!error.empty()) return state.SkipWithError(error.c_str());
  run_adapter(state, stream);
}
BENCHMARK(BM_AdapterLive60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
