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
#include <numeric>
#include <string>
#include <vector>

#include "platform/file.h"
#include "recording/ibt/ibt_reader.h"
#include "recording/stream_event.h"
#include "sdk/session/session_info.h"
#include "sdk/var_type.h"
#include "sim/iracing/iracing_adapter.h"
#include "support/synthetic_telemetry.h"

#include "common/allocation_counter.h"

namespace {

using revaz::recording::StreamEvent;
using revaz::sdk::VarType;
using revaz::sim::IracingAdapter;
using revaz::sim::SimFrame;
using revaz::test::SyntheticChannel;
using revaz::test::SyntheticTelemetry;

// A stream split as the benchmarks feed it: layout and session info once, then the frames.
struct Stream {
  // read_fixture puts every event that is not a frame here, in file order; run_adapter feeds these
  // once and the frames on every pass.
  std::vector<StreamEvent> setup;
  std::vector<StreamEvent> frames;
};

// Feeds every frame once; returns how many gave a frame. Reads a few fields of each so the work
// cannot be dropped.
size_t feed_frames(IracingAdapter& adapter, const std::vector<StreamEvent>& frames) {
  // Each pass runs the same adapter over the frames in order, so the state left by one pass
  // carries into the next.
  size_t built = 0;
  double sum = 0;
  for (const StreamEvent& event : frames) {
    const SimFrame* frame = adapter.on_event(event);
    // A null result means this event produced no frame. Such events are left out of the count, and
    // run_adapter treats any shortfall as an error.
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
  // This check also guards the division at the per-frame figure below, whose denominator is the
  // frame count.
  if (stream.frames.empty()) return state.SkipWithError("the stream has no frames");
  IracingAdapter adapter;
  // Setup events go in first and in stream order, so every frame that follows is read against that
  // layout and session text.
  for (const StreamEvent& event : stream.setup) adapter.on_event(event);
  // A rejected session-info text would leave the frames without driver data, so timing them would
  // measure a different path.
  if (adapter.rejected_session_infos() != 0) return state.SkipWithError("the session-info text did not parse");
  // This is the warm-up pass; it also confirms that every frame event yields a frame.
  if (feed_frames(adapter, stream.frames) != stream.frames.size()) {
    return state.SkipWithError("some frame events gave no frame");
  }

  // Checked only after the warm-up, because the counted pass below is the only one that relies on
  // the counter.
  if (!allocations_are_counted()) {
    return state.SkipWithError("the replaced operator new is not in use; allocations cannot be counted");
  }

  // Allocations are counted as a difference across exactly one full pass. For example, 8
  // allocations over 400 frames would report allocs_per_frame as 0.02.
  const uint64_t before = allocations_so_far();
  feed_frames(adapter, stream.frames);
  const uint64_t allocations = allocations_so_far() - before;
  const double per_frame = static_cast<double>(allocations) / static_cast<double>(stream.frames.size());

  // Each timed iteration is a whole pass over every frame on the same adapter, not a single frame.
  for (auto _ : state) feed_frames(adapter, stream.frames);

  // Items are iterations × frames, so items_per_second reads as frames per second; 10 iterations
  // over 400 frames count 4000 items.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stream.frames.size()));
  state.counters["frames"] = static_cast<double>(stream.frames.size());
  state.counters["allocs_per_frame"] = per_frame;
  // The counters are set before this point, so a run that is marked as an error still shows its
  // allocation figures.
  if (allocations != 0) {
    const std::string message = "steady-state frames allocate: " + std::to_string(allocations) + " allocations over " +
                                std::to_string(stream.frames.size()) + " frames";
    state.SkipWithError(message.c_str());
  }
}

// ---- Disk: the Tsukuba fixture ----

Stream read_fixture(std::string& error) {
  Stream stream;
  // The fixture is read whole through IbtReader before any timing starts, so file reading stays
  // outside the measured passes.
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
  // next_event has three outcomes: an error, which stores its message and returns whatever events
  // were read so far; an empty result, which is the end of the file; or an event.
  for (;;) {
    auto event = reader->next_event();
    if (!event) {
      error = event.error().message();
      return stream;
    }
    if (!*event) break;
    // Only Frame events are timed; every other kind goes into setup and keeps its place relative
    // to the other setup events.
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
  // read_fixture can return a partial stream together with an error, so the error is checked
  // before any frame is fed.
  if (!error.empty()) return state.SkipWithError(error.c_str());
  run_adapter(state, stream);
}
BENCHMARK(BM_AdapterDisk)->Unit(benchmark::kMillisecond);

// ---- Live60: a synthetic full grid ----

constexpr int kDrivers = 60;
// There are more slots than drivers: slots 60 to 63 of every per-car array have no driver entry
// and are written as empty in each sample.
constexpr uint64_t kCarSlots = 64;
// This is the number of frames in one pass. It is also the modulus of the pit schedule, so each
// pitting car's window falls once per pass.
constexpr int kSamples = 400;
// kPlayerCarIdx feeds DriverCarIdx, DriverUserID and PlayerCarIdx, so the text and the channels
// name the same car.
constexpr int kPlayerCarIdx = 7;
// This matches "SessionNum: 2", the third session in the text and the only one with result rows.
constexpr int kRaceSessionNum = 2;

// Each entry gives a name, a value type, an element count (per-car arrays take kCarSlots) and,
// when given, a unit. The loops below then add 12 lap-delta channels, 18 tire-set channels and 44
// per-corner tire channels.
std::vector<SyntheticChannel> live_channels() {
  using enum VarType;
  std::vector<SyntheticChannel> c = {
      {"SessionTime", Double, 1, {}, "s"},
      {"SessionTick", Int},
      {"SessionNum", Int},
      {"SessionState", Int},
      {"SessionUniqueID", Int},
      {"SessionFlags", BitField},
      {"SessionTimeRemain", Double, 1, {}, "s"},
      {"SessionLapsRemainEx", Int},
      {"SessionTimeOfDay", Float, 1, {}, "s"},
      {"PlayerCarIdx", Int},
      {"CamCarIdx", Int},
      {"CamCameraNumber", Int},
      {"CamCameraState", BitField},
      {"TrackTemp", Float, 1, {}, "C"},
      {"TrackTempCrew", Float, 1, {}, "C"},
      {"AirTemp", Float, 1, {}, "C"},
      {"WindVel", Float, 1, {}, "m/s"},
      {"WindDir", Float, 1, {}, "rad"},
      {"TrackWetness", Int},
      {"RelativeHumidity", Float, 1, {}, "%"},
      {"Precipitation", Float, 1, {}, "%"},
      {"FrameRate", Float, 1, {}, "fps"},
      {"CpuUsageFG", Float, 1, {}, "%"},
      {"CpuUsageBG", Float, 1, {}, "%"},
      {"GpuUsage", Float, 1, {}, "%"},
      {"IsGarageVisible", Bool},
      {"IsReplayPlaying", Bool},
      {"IsOnTrack", Bool},
      {"IsInGarage", Bool},
      {"OnPitRoad", Bool},
      {"CarIdxLap", Int, kCarSlots},
      {"CarIdxLapCompleted", Int, kCarSlots},
      {"CarIdxLapDistPct", Float, kCarSlots, {}, "%"},
      {"CarIdxTrackSurface", Int, kCarSlots},
      {"CarIdxOnPitRoad", Bool, kCarSlots},
      {"CarIdxPosition", Int, kCarSlots},
      {"CarIdxClassPosition", Int, kCarSlots},
      {"CarIdxF2Time", Float, kCarSlots, {}, "s"},
      {"CarIdxEstTime", Float, kCarSlots, {}, "s"},
      {"CarIdxLastLapTime", Float, kCarSlots, {}, "s"},
      {"CarIdxBestLapTime", Float, kCarSlots, {}, "s"},
      {"CarIdxTireCompound", Int, kCarSlots},
      {"CarIdxGear", Int, kCarSlots},
      {"CarIdxRPM", Float, kCarSlots, {}, "revs/min"},
      {"CarIdxSteer", Float, kCarSlots, {}, "rad"},
      {"CarIdxSessionFlags", BitField, kCarSlots},
      {"SteeringWheelAngle", Float, 1, {}, "rad"},
      {"SteeringWheelAngleMax", Float, 1, {}, "rad"},
      {"Throttle", Float, 1, {}, "%"},
      {"Brake", Float, 1, {}, "%"},
      {"Clutch", Float, 1, {}, "%"},
      {"Gear", Int},
      {"RPM", Float, 1, {}, "revs/min"},
      {"PlayerCarSLFirstRPM", Float, 1, {}, "revs/min"},
      {"PlayerCarSLShiftRPM", Float, 1, {}, "revs/min"},
      {"PlayerCarSLLastRPM", Float, 1, {}, "revs/min"},
      {"PlayerCarSLBlinkRPM", Float, 1, {}, "revs/min"},
      {"Lap", Int},
      {"LapCompleted", Int},
      {"LapDist", Float, 1, {}, "m"},
      {"LapDistPct", Float, 1, {}, "%"},
      {"LapBestLapTime", Float, 1, {}, "s"},
      {"LapLastLapTime", Float, 1, {}, "s"},
      {"LapCurrentLapTime", Float, 1, {}, "s"},
      {"Speed", Float, 1, {}, "m/s"},
      {"Yaw", Float, 1, {}, "rad"},
      {"YawNorth", Float, 1, {}, "rad"},
      {"YawRate", Float, 1, {}, "rad/s"},
      {"LatAccel", Float, 1, {}, "m/s^2"},
      {"LongAccel", Float, 1, {}, "m/s^2"},
      {"PlayerCarMyIncidentCount", Int},
      {"PlayerCarTeamIncidentCount", Int},
      {"PlayerCarInPitStall", Bool},
      {"PlayerCarPitSvStatus", Int},
      {"CarLeftRight", Int},
      {"PitstopActive", Bool},
      {"PitRepairLeft", Float, 1, {}, "s"},
      {"PitOptRepairLeft", Float, 1, {}, "s"},
      {"PitSvFlags", BitField},
      {"PitSvFuel", Float, 1, {}, "l"},
      {"PitSvLFP", Float, 1, {}, "kPa"},
      {"PitSvRFP", Float, 1, {}, "kPa"},
      {"PitSvLRP", Float, 1, {}, "kPa"},
      {"PitSvRRP", Float, 1, {}, "kPa"},
      {"PitSvTireCompound", Int},
      {"BrakeABSactive", Bool},
      {"EngineWarnings", BitField},
      {"FuelLevel", Float, 1, {}, "l"},
      {"FuelLevelPct", Float, 1, {}, "%"},
      {"FuelUsePerHour", Float, 1, {}, "kg/h"},
      {"OilTemp", Float, 1, {}, "C"},
      {"WaterTemp", Float, 1, {}, "C"},
      {"dcTractionControl", Float},
      {"dcTractionControl2", Float},
      {"dcABS", Float},
      {"dcBrakeBias", Float},
      {"dcEnginePower", Float},
      {"dcFuelMixture", Float},
  };
  // Each name yields three channels; for example "Best" gives LapDeltaToBestLap,
  // LapDeltaToBestLap_DD and LapDeltaToBestLap_OK.
  for (const char* name : {"Best", "Optimal", "SessionBest", "SessionOptimal"}) {
    const std::string stem = std::string("LapDeltaTo") + name + "Lap";
    c.push_back({stem, Float, 1, {}, "s"});
    c.push_back({stem + "_DD", Float, 1, {}, "s/s"});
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
        // The unit comes from the first letter of the stem: "wear" gets "%", while "temp" and
        // "tempC" get "C". Each corner therefore has 9 of these channels plus the two pressure
        // channels.
        c.push_back({std::string(corner) + stem + side, Float, 1, {}, stem[0] == 'w' ? "%" : "C"});
      }
    }
    c.push_back({std::string(corner) + "pressure", Float, 1, {}, "kPa"});
    c.push_back({std::string(corner) + "coldPressure", Float, 1, {}, "kPa"});
  }
  return c;
}

// Two classes, every third car in the second.
bool in_cup_class(int car) { return car % 3 == 2; }

const char* const kFirstNames[] = {"Max", "Lena", "Jonas", "Sofia", "Mateo", "Aiko", "Pierre", "Amélie", "Lars", "Zoë"};
const char* const kLastNames[] = {"Teichert", "Okafor", "Nakamura", "Rossi", "Lindqvist", "Dubois", "García",
                                  "Kowalski", "O'Brien", "van der Berg", "Müller", "Silva"};

// The first name is chosen by car % 10 and the last name by car × 7 % 12. For car 13 these give
// first name 3 and last name 7 (91 % 12); cars 30 and above get a "2" appended.
std::string driver_name(int car) {
  return std::string(kFirstNames[car % 10]) + " " + kLastNames[(car * 7) % 12] + (car >= 30 ? "2" : "");
}

// A race weekend of 60 drivers: practice, qualifying and a race with one result row per car.
std::string live_session_text() {
  // Practice and qualifying carry empty ResultsPositions; only the race session gets result rows,
  // which the loop below appends.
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
    // Since 37 and 60 share no factor, each car appears exactly once: position 1 is car 0,
    // position 2 is car 37 and position 3 is car 14.
    const int car = (p * 37) % kDrivers;  // a grid order that is not the car order
    t += "   - Position: " + std::to_string(p + 1) + "\n";
    // Integer division gives 0, 0, 0, 1, 1, 1 …, so three rows share each value.
    t += "     ClassPosition: " + std::to_string(p / 3) + "\n";
    t += "     CarIdx: " + std::to_string(car) + "\n";
    t += "     Lap: 3\n";
    t += "     Time: 0.0000\n";
    t += "     FastestLap: 2\n";
    // std::to_string writes a double with six decimals; position 2 gives "137.613000".
    t += "     FastestTime: " + std::to_string(137.5 + p * 0.113) + "\n";
    t += "     LastTime: " + std::to_string(138.2 + p * 0.097) + "\n";
    t += "     LapsLed: " + std::string(p == 0 ? "3" : "0") + "\n";
    // Rows 56 to 60 show two completed laps, and rows 59 and 60 are also marked out as
    // Disconnected.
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
  // The groups are numbered 1 to 9, and only group 5 ("Scenic") gets the IsScenic line.
  for (int g = 0; g < 9; ++g) {
    t += " - GroupNum: " + std::to_string(g + 1) + "\n   GroupName: " + groups[g] + "\n";
    if (g == 4) t += "   IsScenic: true\n";
  }
  // DriverUserID follows the same 400000 + car rule as each driver's UserID, so it matches the
  // entry of car kPlayerCarIdx.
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
    // AbbrevName and Initials use the same name indices as driver_name, so they agree with
    // UserName.
    t += "   AbbrevName: \"" + std::string(kLastNames[(car * 7) % 12]) + ", " + kFirstNames[car % 10][0] + "\"\n";
    t += "   Initials: " + std::string(1, kFirstNames[car % 10][0]) + kLastNames[(car * 7) % 12][0] + "\n";
    t += "   UserID: " + std::to_string(400000 + car) + "\n";
    t += "   TeamID: 0\n";
    // Every fourth car (0, 4, 8 …) gets a numbered team name; all the others use the driver's own
    // name as the team name.
    t += "   TeamName: " + (car % 4 == 0 ? std::string("Apex Racing Team ") + std::to_string(car / 4) : name) + "\n";
    // Car numbers run from 2 to 61: the quoted string form and the raw number are the same value.
    t += "   CarNumber: \"" + std::to_string(car + 2) + "\"\n";
    t += "   CarNumberRaw: " + std::to_string(car + 2) + "\n";
    // Each cup-dependent line picks one of two fixed car and class descriptions, so the grid holds
    // exactly two classes.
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
  // There are five sectors, each written with the start fraction of the lap at which it begins.
  const double sectors[] = {0.0, 0.187, 0.411, 0.62, 0.83};
  for (int s = 0; s < 5; ++s) {
    t += " - SectorNum: " + std::to_string(s) + "\n   SectorStartPct: " + std::to_string(sectors[s]) + "\n";
  }
  // The document ends with a blank line and the "..." terminator.
  t += "\n...\n";
  return t;
}

// The race after three laps: every car laps at its own pace; every fifth car drives through pit
// road once; car 59 sits in the garage for the first 50 samples; the player is out of the world
// from sample 200 to 259, the camera follows a car that changes every 20 samples and shows no car
// from sample 230 to 259, so the focus passes through every rule.
Stream live_stream(std::string& error) {
  // Every sample sets every channel it uses, so none keeps a value from the sample before.
  SyntheticTelemetry grid(live_channels());
  // Setup holds exactly two events: the channel layout first, then the session text.
  Stream stream;
  stream.setup.push_back(grid.layout_event());
  stream.setup.push_back(revaz::test::session_event(live_session_text(), 1));

  // Progress is counted in laps. start runs from 3.9 for car 0 down to 3.015 for car 59, so at
  // sample 0 the lower car indices lead.
  std::array<double, kDrivers> start{};
  std::array<double, kDrivers> pace{};
  for (int car = 0; car < kDrivers; ++car) {
    start[car] = 3.0 + 0.9 * (1.0 - static_cast<double>(car) / kDrivers);
    // Progress per sample at 60 samples a second: one lap in 138 s, or 143 s for the cup class,
    // made slower by up to 0.56 % when car % 9 is 8.
    pace[car] = (in_cup_class(car) ? 1.0 / (143.0 * 60) : 1.0 / (138.0 * 60)) * (1.0 + 0.0007 * (car % 9));
  }
  for (int t = 0; t < kSamples; ++t) {
    // Each sample advances session time by 1/60 s from 2400 s; SessionTimeRemain and
    // SessionTimeOfDay are both derived from it.
    const double session_time = 2400.0 + t / 60.0;
    grid.set_element("SessionTime", 0, session_time);
    grid.set_element("SessionTick", 0, 144000 + t);
    grid.set_element("SessionNum", 0, kRaceSessionNum);
    grid.set_element("SessionState", 0, 4);
    grid.set_element("SessionUniqueID", 0, 3);
    // The flag word switches once, at sample 120, and keeps its new value for the rest of the
    // pass.
    grid.set_element("SessionFlags", 0, t < 120 ? 0x00040004 : 0x00040000);
    grid.set_element("SessionTimeRemain", 0, 604800.0 - session_time);
    grid.set_element("SessionLapsRemainEx", 0, 22);
    grid.set_element("SessionTimeOfDay", 0, 50400.0 + session_time);
    grid.set_element("PlayerCarIdx", 0, kPlayerCarIdx);
    // The camera car changes every 20 samples: samples 0 to 19 show car 0, 20 to 39 car 13 and 40
    // to 59 car 26. Samples 230 to 259 show no car (-1).
    grid.set_element("CamCarIdx", 0, t >= 230 && t < 260 ? -1 : (t / 20 * 13) % kDrivers);
    grid.set_element("CamCameraNumber", 0, 1);
    grid.set_element("CamCameraState", 0, 0x0008);
    grid.set_element("TrackTemp", 0, 31.5);
    grid.set_element("TrackTempCrew", 0, 31.2 + t * 0.001);
    grid.set_element("AirTemp", 0, 22.4);
    grid.set_element("WindVel", 0, 2.1);
    grid.set_element("WindDir", 0, 1.3);
    grid.set_element("TrackWetness", 0, 1);
    grid.set_element("RelativeHumidity", 0, 0.55);
    grid.set_element("Precipitation", 0, 0.0);
    grid.set_element("FrameRate", 0, 118.0 + (t % 7));
    grid.set_element("CpuUsageFG", 0, 0.41);
    grid.set_element("CpuUsageBG", 0, 0.12);
    grid.set_element("GpuUsage", 0, 0.87);
    grid.set_element("IsGarageVisible", 0, 0);

    // Progress of each car, for positions.
    std::array<double, kDrivers> progress{};
    std::array<bool, kDrivers> in_world{};
    for (int car = 0; car < kDrivers; ++car) {
      progress[car] = start[car] + pace[car] * t;
      // The two exceptions described above are car 59 before sample 50 and the player from sample
      // 200 to 259.
      in_world[car] = !(car == 59 && t < 50) && !(car == kPlayerCarIdx && t >= 200 && t < 260);
    }
    std::array<int, kDrivers> order{};
    std::iota(order.begin(), order.end(), 0);
    // Positions come from progress alone, sorted in descending order. Cars that are out of the
    // world still take a place here, but they report position 0 below.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return progress[a] > progress[b]; });
    std::array<int, kDrivers> position{};
    std::array<int, kDrivers> class_position{};
    int class_count[2] = {0, 0};
    for (int p = 0; p < kDrivers; ++p) {
      position[order[p]] = p + 1;
      // Each class keeps its own counter, so the first cup car in the order gets class position 1
      // whatever its overall place.
      class_position[order[p]] = ++class_count[in_cup_class(order[p]) ? 1 : 0];
    }

    for (int car = 0; car < kDrivers; ++car) {
      // The integer part of progress is completed laps and the fraction is the lap distance:
      // progress 3.42 gives LapCompleted 3, Lap 4 and LapDistPct 0.42.
      const double pct = progress[car] - std::floor(progress[car]);
      const int lap = static_cast<int>(std::floor(progress[car]));
      // Cars 0, 5 … 55 are each on pit road for 60 of the 400 samples, shifted by car × 13. Car 0
      // pits at samples 0 to 59, and car 5 at samples 335 to 394.
      const bool pit = car % 5 == 0 && ((t + car * 13) % kSamples) < 60;
      const bool world = in_world[car];
      grid.set_element("CarIdxLap", car, world ? lap + 1 : -1);
      grid.set_element("CarIdxLapCompleted", car, world ? lap : -1);
      grid.set_element("CarIdxLapDistPct", car, world ? pct : -1.0);
      // The surface value is -1 out of the world. On pit road it is 1 or 2, depending on (t + car)
      // % 60. Otherwise it is 3, except that car 23 reads 0 for 5 of every 50 samples.
      grid.set_element("CarIdxTrackSurface", car,
                       !world ? -1 : pit ? ((t + car) % 60 < 20 ? 1 : 2) : (car == 23 && t % 50 < 5 ? 0 : 3));
      grid.set_element("CarIdxOnPitRoad", car, world && pit ? 1 : 0);
      grid.set_element("CarIdxPosition", car, world ? position[car] : 0);
      grid.set_element("CarIdxClassPosition", car, world ? class_position[car] : 0);
      grid.set_element("CarIdxF2Time", car, world ? (position[car] - 1) * 0.731 : 0.0);
      grid.set_element("CarIdxEstTime", car, world ? pct * 137.9 : 0.0);
      // Lap times, tire compound, steering and session flags are written whether or not the car is
      // in the world.
      grid.set_element("CarIdxLastLapTime", car, 138.2 + car * 0.05);
      grid.set_element("CarIdxBestLapTime", car, 137.5 + car * 0.04);
      grid.set_element("CarIdxTireCompound", car, pit ? 1 : 0);
      grid.set_element("CarIdxGear", car, world ? 1 + (t + car) % 6 : 0);
      grid.set_element("CarIdxRPM", car, world ? 5200.0 + ((t * 37 + car * 101) % 3000) : 0.0);
      grid.set_element("CarIdxSteer", car, std::sin((t + car) * 0.05) * 0.3);
      grid.set_element("CarIdxSessionFlags", car, car == 23 ? 0x00200000 : 0x00000004);
    }
    // Only these four per-car channels are written for slots 60 to 63; the other per-car channels
    // in those slots are never set.
    for (uint64_t slot = kDrivers; slot < kCarSlots; ++slot) {
      grid.set_element("CarIdxLapDistPct", slot, -1.0);
      grid.set_element("CarIdxTrackSurface", slot, -1);
      grid.set_element("CarIdxLap", slot, -1);
      grid.set_element("CarIdxLapCompleted", slot, -1);
    }

    // The player's car.
    const double pct = progress[kPlayerCarIdx] - std::floor(progress[kPlayerCarIdx]);
    // The player's on-track state follows in_world, so IsOnTrack, IsInGarage and Speed all change
    // for samples 200 to 259.
    const bool on_track = in_world[kPlayerCarIdx];
    // phase drives the player's inputs as sine and cosine waves, completing one cycle in about 90
    // samples.
    const double phase = t * 0.07;
    grid.set_element("IsOnTrack", 0, on_track ? 1 : 0);
    grid.set_element("IsInGarage", 0, on_track ? 0 : 1);
    grid.set_element("OnPitRoad", 0, 0);
    grid.set_element("SteeringWheelAngle", 0, std::sin(phase) * 1.2);
    grid.set_element("SteeringWheelAngleMax", 0, 7.85);
    grid.set_element("Throttle", 0, 0.5 + 0.5 * std::sin(phase));
    grid.set_element("Brake", 0, std::max(0.0, -std::sin(phase)));
    grid.set_element("Clutch", 0, 1.0);
    grid.set_element("Gear", 0, 1 + t % 6);
    grid.set_element("RPM", 0, 5400.0 + 3000.0 * (0.5 + 0.5 * std::sin(phase * 2)));
    grid.set_element("PlayerCarSLFirstRPM", 0, 7000.0);
    grid.set_element("PlayerCarSLShiftRPM", 0, 7800.0);
    grid.set_element("PlayerCarSLLastRPM", 0, 8000.0);
    grid.set_element("PlayerCarSLBlinkRPM", 0, 8300.0);
    // Lap and LapCompleted use the same floor of progress as the player's per-car array entries.
    grid.set_element("Lap", 0, std::floor(progress[kPlayerCarIdx]) + 1);
    grid.set_element("LapCompleted", 0, std::floor(progress[kPlayerCarIdx]));
    // 6901.2 m matches the 6.9012 km TrackLength in the session text.
    grid.set_element("LapDist", 0, pct * 6901.2);
    grid.set_element("LapDistPct", 0, pct);
    grid.set_element("LapBestLapTime", 0, 137.8);
    grid.set_element("LapLastLapTime", 0, 138.4);
    grid.set_element("LapCurrentLapTime", 0, pct * 138.0);
    grid.set_element("Speed", 0, on_track ? 45.0 + 30.0 * std::sin(phase) : 0.0);
    grid.set_element("Yaw", 0, phase);
    grid.set_element("YawNorth", 0, phase + 0.6);
    grid.set_element("YawRate", 0, std::cos(phase) * 0.4);
    grid.set_element("LatAccel", 0, std::sin(phase) * 14.0);
    grid.set_element("LongAccel", 0, std::cos(phase) * 9.0);
    grid.set_element("PlayerCarMyIncidentCount", 0, 2);
    grid.set_element("PlayerCarTeamIncidentCount", 0, 2);
    grid.set_element("PlayerCarInPitStall", 0, 0);
    grid.set_element("PlayerCarPitSvStatus", 0, 0);
    grid.set_element("CarLeftRight", 0, t % 5);
    grid.set_element("PitstopActive", 0, 0);
    grid.set_element("PitRepairLeft", 0, 0.0);
    grid.set_element("PitOptRepairLeft", 0, 0.0);
    grid.set_element("PitSvFlags", 0, 0x1f);
    grid.set_element("PitSvFuel", 0, 40.0);
    for (const char* p : {"PitSvLFP", "PitSvRFP", "PitSvLRP", "PitSvRRP"}) grid.set_element(p, 0, 165.0);
    grid.set_element("PitSvTireCompound", 0, 0);
    grid.set_element("BrakeABSactive", 0, t % 9 == 0 ? 1 : 0);
    grid.set_element("EngineWarnings", 0, t % 50 == 0 ? 0x20 : 0);
    grid.set_element("FuelLevel", 0, 80.0 - t * 0.01);
    // Fuel is taken as a fraction of the 120 l DriverCarFuelMaxLtr in the text, so 80 l reads as
    // about 0.667.
    grid.set_element("FuelLevelPct", 0, (80.0 - t * 0.01) / 120.0);
    grid.set_element("FuelUsePerHour", 0, 62.0);
    grid.set_element("OilTemp", 0, 104.0);
    grid.set_element("WaterTemp", 0, 92.0);
    grid.set_element("dcTractionControl", 0, 4.0);
    grid.set_element("dcTractionControl2", 0, 3.0);
    grid.set_element("dcABS", 0, 5.0);
    grid.set_element("dcBrakeBias", 0, 53.5);
    grid.set_element("dcEnginePower", 0, 1.0);
    grid.set_element("dcFuelMixture", 0, 2.0);
    for (const char* name : {"Best", "Optimal", "SessionBest", "SessionOptimal"}) {
      const std::string stem = std::string("LapDeltaTo") + name + "Lap";
      grid.set_element(stem, 0, std::sin(phase) * 0.8);
      grid.set_element(stem + "_DD", 0, std::cos(phase) * 0.01);
      grid.set_element(stem + "_OK", 0, t % 30 != 0 ? 1 : 0);
    }
    for (const char* set : {"TireSets", "FrontTireSets", "RearTireSets", "LeftTireSets", "RightTireSets", "LFTires",
                            "RFTires", "LRTires", "RRTires"}) {
      grid.set_element(std::string(set) + "Available", 0, 255);
      grid.set_element(std::string(set) + "Used", 0, 1);
    }
    for (const char* corner : {"LF", "RF", "LR", "RR"}) {
      for (const char* side : {"L", "M", "R"}) {
        grid.set_element(std::string(corner) + "temp" + side, 0, 85.0 + (t % 11));
        grid.set_element(std::string(corner) + "tempC" + side, 0, 90.0 + (t % 7));
        grid.set_element(std::string(corner) + "wear" + side, 0, 0.97);
      }
      grid.set_element(std::string(corner) + "pressure", 0, 172.0);
      grid.set_element(std::string(corner) + "coldPressure", 0, 165.0);
    }
    // The tick passed here equals the SessionTick channel of the same sample.
    stream.frames.push_back(grid.frame_event(static_cast<uint32_t>(144000 + t)));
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
  // A separate adapter is used here, so the adapter that is timed starts fresh in run_adapter.
  IracingAdapter adapter;
  for (const StreamEvent& event : stream.setup) adapter.on_event(event);
  uint32_t pit_entries = 0;
  int player_focus = 0;
  int other_focus = 0;
  for (const StreamEvent& event : stream.frames) {
    const SimFrame* frame = adapter.on_event(event);
    if (frame == nullptr) return "a frame event gave no frame";
    // The check demands all 60 cars in every frame, including samples where car 59 or the player
    // is out of the world.
    if (frame->cars.size() != kDrivers) return "a frame without the full grid";
    // A frame that carries player data counts as focus on the player; every other frame counts as
    // focus elsewhere.
    if (frame->player) {
      ++player_focus;
    } else {
      ++other_focus;
    }
    // Pit entries are summed over every car of every frame; the check only needs the total to be
    // above zero.
    for (const auto& car : frame->cars) pit_entries += car.pit_entries;
  }
  if (pit_entries == 0) return "no pit-road entry was counted";
  if (player_focus == 0 || other_focus == 0) return "the focus never left the player, or never was the player";
  return {};
}

void BM_AdapterLive60(benchmark::State& state) {
  std::string error;
  const Stream stream = live_stream(error);
  // The paths are checked only when the stream was built without an error, and either error skips
  // the run before anything is timed.
  if (error.empty()) error = check_live_paths(stream);
  if (!error.empty()) return state.SkipWithError(error.c_str());
  run_adapter(state, stream);
}
BENCHMARK(BM_AdapterLive60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
