/*
 * Checks bind_channels, which turns a Layout's channel names into VarRefs grouped as core, car and
 * player bindings. Each test builds a layout from named channels with SyntheticTelemetry,
 * sometimes dropping names with without(), then inspects which groups bound. Core needs
 * SessionTime and SessionNum, and the car group needs every name in kRequiredCarArrays. Player
 * slots stay absent when core fails. Other cases check the choice between TrackTempCrew and
 * TrackTemp, and that names built from corner and suffix parts reach the right slots.
 */
#include "sim/iracing/channel_bindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/synthetic_telemetry.h"

namespace revaz::sim {
namespace {

using sdk::VarType;
using test::SyntheticChannel;
using test::SyntheticTelemetry;
using test::without;

// A one-element Float channel with an empty value list.
SyntheticChannel f32(std::string name) { return {std::move(name), VarType::Float, 1, {}}; }

const char* const kRequiredCarArrays[] = {
    "CarIdxLap",         "CarIdxLapCompleted", "CarIdxLapDistPct",  "CarIdxPosition",
    "CarIdxClassPosition", "CarIdxEstTime",    "CarIdxF2Time",      "CarIdxLastLapTime",
    "CarIdxBestLapTime", "CarIdxOnPitRoad",    "CarIdxTrackSurface",
};

// Every array is declared Float with 64 elements, which is enough for the car group to bind here.
std::vector<SyntheticChannel> car_arrays() {
  std::vector<SyntheticChannel> out;
  for (const char* name : kRequiredCarArrays) out.push_back({name, VarType::Float, 64, {}});
  return out;
}

// Core channels, the per-car arrays and a few player channels.
std::vector<SyntheticChannel> full_layout() {
  std::vector<SyntheticChannel> out = {{"SessionTime", VarType::Double, 1, {}},
                                       {"SessionNum", VarType::Int, 1, {}},
                                       f32("TrackTemp"),
                                       f32("Speed"),
                                       f32("LFpressure")};
  for (const SyntheticChannel& c : car_arrays()) out.push_back(c);
  return out;
}

TEST(BindChannels, MissingRequiredCoreChannelBindsNothing) {
  for (const char* missing : {"SessionTime", "SessionNum"}) {
    const SyntheticTelemetry t(without(full_layout(), {missing}));
    const ChannelBindings b = bind_channels(*t.layout());
    // Losing either core channel also leaves the car group and the player slots unbound.
    EXPECT_FALSE(b.core.has_value()) << missing;
    EXPECT_FALSE(b.cars.has_value()) << missing;
    EXPECT_TRUE(b.player.speed.is_absent()) << missing;
    EXPECT_TRUE(b.player.tyres[0].pressure.is_absent()) << missing;
  }
}

TEST(BindChannels, EveryRequiredCarArrayIsNeeded) {
  {
    const SyntheticTelemetry t(full_layout());
    const ChannelBindings b = bind_channels(*t.layout());
    ASSERT_TRUE(b.core.has_value());
    ASSERT_TRUE(b.cars.has_value());
    EXPECT_FALSE(b.cars->track_surface.is_absent());
    // CarIdxGear is not in kRequiredCarArrays, so the car group binds without it and leaves gear
    // absent.
    EXPECT_TRUE(b.cars->gear.is_absent());  // optional, not in this layout
  }
  for (const char* missing : kRequiredCarArrays) {
    const SyntheticTelemetry t(without(full_layout(), {missing}));
    const ChannelBindings b = bind_channels(*t.layout());
    EXPECT_TRUE(b.core.has_value()) << missing;
    EXPECT_FALSE(b.cars.has_value()) << missing;
    // The player channels do not depend on the cars.
    EXPECT_FALSE(b.player.speed.is_absent()) << missing;
  }
}

// Only the two core channels and the temperature channels are present. TrackTempCrew wins in
// either list order, and with neither channel core still binds with track_temp absent.
TEST(BindChannels, TrackTemperatureFromCrewChannelElseTrackTemp) {
  const struct {
    const char* what;
    std::vector<const char*> temps;
    const char* want;  // nullptr: absent
  } cases[] = {
      {"TrackTemp only", {"TrackTemp"}, "TrackTemp"},
      {"TrackTempCrew only", {"TrackTempCrew"}, "TrackTempCrew"},
      {"both, TrackTemp first", {"TrackTemp", "TrackTempCrew"}, "TrackTempCrew"},
      {"both, TrackTempCrew first", {"TrackTempCrew", "TrackTemp"}, "TrackTempCrew"},
      {"neither", {}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<SyntheticChannel> channels = {{"SessionTime", VarType::Double, 1, {}},
                                              {"SessionNum", VarType::Int, 1, {}}};
    for (const char* name : c.temps) channels.push_back(f32(name));
    const SyntheticTelemetry t(channels);
    const ChannelBindings b = bind_channels(*t.layout());
    ASSERT_TRUE(b.core.has_value()) << c.what;
    if (c.want == nullptr) {
      EXPECT_TRUE(b.core->track_temp.is_absent()) << c.what;
    } else {
      // Comparing with the layout's own VarRef for the name checks offset, count and type
      // together.
      EXPECT_EQ(b.core->track_temp, t.layout()->var_ref(c.want)) << c.what;
    }
  }
}

// Each case pairs a name with the slot it must fill. For example, "RRwearR" fills tyres[3].wear[2]
// and "RRTiresUsed" fills pit.sets_used[8].
TEST(BindChannels, GeneratedNamesResolveToTheirChannels) {
  const struct {
    const char* name;
    std::function<VarRef(const PlayerBindings&)> slot;
  } cases[] = {
      {"LFtempCM", [](const PlayerBindings& p) { return p.tyres[0].temp_carcass[1]; }},
      {"LFcoldPressure", [](const PlayerBindings& p) { return p.tyres[0].cold_pressure; }},
      {"RRwearR", [](const PlayerBindings& p) { return p.tyres[3].wear[2]; }},
      {"PitSvRRP", [](const PlayerBindings& p) { return p.pit.tire_pressures[3]; }},
      {"RRTiresUsed", [](const PlayerBindings& p) { return p.pit.sets_used[8]; }},
      {"TireSetsAvailable", [](const PlayerBindings& p) { return p.pit.sets_available[0]; }},
      {"LapDeltaToSessionOptimalLap_DD", [](const PlayerBindings& p) { return p.lap_deltas[3].dd; }},
      {"PlayerCarSLBlinkRPM", [](const PlayerBindings& p) { return p.shift_lights[3]; }},
  };
  // Near-miss neighbours sit among them, so a slot bound to the wrong name shows a wrong offset.
  std::vector<SyntheticChannel> channels = {{"SessionTime", VarType::Double, 1, {}},
                                            {"SessionNum", VarType::Int, 1, {}},
                                            f32("LFtempM"),
                                            f32("LFpressure"),
                                            f32("RRwearM"),
                                            f32("PitSvRFP"),
                                            {"RRTiresAvailable", VarType::Int, 1, {}},
                                            {"TireSetsUsed", VarType::Int, 1, {}},
                                            f32("LapDeltaToSessionBestLap_DD"),
                                            f32("PlayerCarSLShiftRPM")};
  // The case names are added after their neighbours, so each sits at an offset different from
  // theirs.
  for (const auto& c : cases) channels.push_back(f32(c.name));
  const SyntheticTelemetry t(channels);
  const ChannelBindings b = bind_channels(*t.layout());
  ASSERT_TRUE(b.core.has_value());
  for (const auto& c : cases) {
    const VarRef got = c.slot(b.player);
    const sdk::VarHeader* var = t.layout()->find(c.name);
    ASSERT_NE(var, nullptr) << c.name;
    ASSERT_FALSE(got.is_absent()) << c.name;
    // A slot bound to a neighbour's name would carry that neighbour's offset, and this check would
    // fail.
    EXPECT_EQ(got.offset, var->offset) << c.name;
  }
}

}  // namespace
}  // namespace revaz::sim
