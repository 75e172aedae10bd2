/*
 * Tests the readers that turn one telemetry sample into tyre, lap delta, pit service and shift
 * light values, plus the float rules they rely on. Each test builds a SyntheticTelemetry from
 * hand-made channels, binds channels by name through its layout, reads the sample bytes with those
 * bindings and compares the result with an expected struct. Binding must come first, because a
 * binding holds the channel's offset into the sample that the reader then uses. Most tests are
 * tables in which each case names only its channels and how the expected value differs from a
 * baseline or an empty struct. The float rules are checked directly as pure functions over special
 * values, with no telemetry involved.
 */
#include "sim/iracing/player_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sdk/session/session_info.h"
#include "sim/iracing/channel_bindings.h"
#include "sim/iracing/float_rules.h"
#include "support/synthetic_telemetry.h"

namespace revaz::sim {
namespace {

using sdk::VarType;
using test::SyntheticChannel;
using test::SyntheticTelemetry;
using test::with;
using test::without;

// Special inputs for the rule tables; negating kInf gives the negative infinity the tables also
// need.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each helper builds a channel with a count of 1 and one value given as a double; the VarType is
// the declared type that the readers check, so a helper of the wrong type makes a reader give
// nothing.
SyntheticChannel f32(std::string name, double v) { return {std::move(name), VarType::Float, 1, {v}}; }
SyntheticChannel i32(std::string name, double v) { return {std::move(name), VarType::Int, 1, {v}}; }
SyntheticChannel bits(std::string name, double v) { return {std::move(name), VarType::BitField, 1, {v}}; }
// A bool channel carries its value as 1.0 or 0.0.
SyntheticChannel flag(std::string name, bool v) { return {std::move(name), VarType::Bool, 1, {v ? 1.0 : 0.0}}; }

// ---- Float rules ----------------------------------------------------------------------------

TEST(FloatRules, EachRuleAgainstTheSpecialValues) {
  using Rule = std::optional<float> (*)(std::optional<float>);
  // One row per rule, with an expected pass or fail for each entry of inputs below, in the same
  // order.
  const struct {
    const char* name;
    Rule rule;
    // Passes for: -0, NaN, +inf, -inf, 0, 1.5, -1.5, the smallest subnormal.
    bool passes[8];
  } rules[] = {
      {"if_finite", if_finite, {true, false, false, false, true, true, true, true}},
      {"if_positive", if_positive, {false, false, true, false, false, true, false, true}},
      {"if_not_negative", if_not_negative, {true, false, true, false, true, true, false, true}},
      {"if_finite_positive", if_finite_positive, {false, false, false, false, false, true, false, true}},
      {"if_finite_not_negative", if_finite_not_negative, {true, false, false, false, true, true, false, true}},
  };
  // The smallest subnormal is finite and positive, so it passes every rule; -0 fails the positive
  // rules but passes the not-negative ones, and +inf passes only the rules without "finite".
  const float inputs[8] = {-0.0f, kNan, kInf, -kInf, 0.0f, 1.5f, -1.5f, std::numeric_limits<float>::denorm_min()};
  for (const auto& r : rules) {
    // An empty input gives an empty result for every rule.
    EXPECT_EQ(r.rule(std::nullopt), std::nullopt) << r.name;
    for (size_t i = 0; i < 8; ++i) {
      const std::optional<float> got = r.rule(inputs[i]);
      // ASSERT stops the test at the first wrong verdict, so a wrong result is never compared
      // value by value.
      ASSERT_EQ(got.has_value(), r.passes[i]) << r.name << " of " << inputs[i];
      // A passing value comes back untouched, the sign of a zero included.
      if (got) {
        EXPECT_EQ(*got, inputs[i]) << r.name;
        // EXPECT_EQ finds -0 equal to 0, so only the signbit check catches a rule that hands back
        // +0 for -0.
        EXPECT_EQ(std::signbit(*got), std::signbit(inputs[i])) << r.name;
      }
    }
  }
}

// if_within keeps both bounds: 0 and 1 pass, -0 passes because it compares equal to 0, and NaN or
// either infinity fails.
TEST(FloatRules, WithinAndAtLeast) {
  const struct {
    std::optional<float> x;
    bool passes;
  } within_unit[] = {
      {std::nullopt, false}, {-0.0f, true}, {0.0f, true}, {0.5f, true},  {1.0f, true},
      {1.0001f, false},      {-0.0001f, false}, {kNan, false}, {kInf, false}, {-kInf, false},
  };
  for (const auto& c : within_unit) {
    // -99 in the message marks the empty case.
    EXPECT_EQ(if_within(c.x, 0.0f, 1.0f).has_value(), c.passes) << (c.x ? *c.x : -99.0f);
  }

  // if_at_least on int32 is an inclusive lower bound over the whole range, so INT32_MIN passes
  // only against a bound of INT32_MIN.
  const struct {
    std::optional<int32_t> x;
    int32_t lo;
    bool passes;
  } at_least[] = {
      {std::nullopt, 0, false}, {-1, 0, false}, {0, 0, true}, {INT32_MAX, 0, true},
      {INT32_MIN, 0, false},    {INT32_MIN, INT32_MIN, true}, {-2, -1, false},
  };
  for (const auto& c : at_least) {
    // A passing case must return the input itself, so the rule may not alter the value.
    EXPECT_EQ(if_at_least(c.x, c.lo), c.passes ? c.x : std::nullopt) << (c.x ? *c.x : -99) << " >= " << c.lo;
  }
}

// clamp_unit always gives a value in 0..1: NaN maps to 0 and each infinity to its end of the
// range.
TEST(FloatRules, ClampUnit) {
  const struct {
    float in;
    float out;
  } cases[] = {
      {kNan, 0.0f}, {-0.5f, 0.0f}, {1.2f, 1.0f}, {0.25f, 0.25f}, {0.0f, 0.0f},
      {1.0f, 1.0f}, {kInf, 1.0f},  {-kInf, 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(clamp_unit(c.in), c.out) << c.in;
}

// ---- Tyres ----------------------------------------------------------------------------------

// Every channel of the LF corner, each with its own value.
std::vector<SyntheticChannel> full_lf_corner() {
  // Every channel gets a distinct value, so a reader that takes the L, M or R slot, or the surface
  // or carcass set, from the wrong channel changes the result; the wear doubles narrow to exactly
  // the floats in full_lf_values.
  return {f32("LFtempL", 80), f32("LFtempM", 81), f32("LFtempR", 82),  f32("LFtempCL", 90),
          f32("LFtempCM", 91), f32("LFtempCR", 92), f32("LFwearL", 0.97), f32("LFwearM", 0.98),
          f32("LFwearR", 0.99), f32("LFpressure", 180), f32("LFcoldPressure", 165)};
}

// The corner expected when every channel of full_lf_corner is read.
TyreCorner full_lf_values() {
  TyreCorner t;
  t.surface_temp = TyreTriple{80, 81, 82};
  t.carcass_temp = TyreTriple{90, 91, 92};
  t.wear = TyreTriple{0.97f, 0.98f, 0.99f};
  t.pressure = 180.0f;
  t.cold_pressure = 165.0f;
  return t;
}

// The rules shown here: a triple exists only when all three of its channels are present and of
// float type, and its values are never range-checked. Pressure must be positive and finite, so 0,
// -0, -1, NaN and an int channel all drop it. Cold pressure keeps +inf but drops NaN. A double
// channel is narrowed, and 181.5 survives exactly. Losing one value never affects the others.
TEST(TyreCornerReader, TriplesAllOrNothingPressuresPositive) {
  const struct {
    const char* what;
    std::vector<SyntheticChannel> channels;
    std::function<void(TyreCorner&)> change;  // applied to full_lf_values()
  } cases[] = {
      {"every channel", full_lf_corner(), [](TyreCorner&) {}},
      {"no tempM: no surface triple, the rest stays", without(full_lf_corner(), {"LFtempM"}),
       [](TyreCorner& t) { t.surface_temp.reset(); }},
      {"no tempCR", without(full_lf_corner(), {"LFtempCR"}), [](TyreCorner& t) { t.carcass_temp.reset(); }},
      {"wearL of the wrong type", with(full_lf_corner(), {i32("LFwearL", 1)}), [](TyreCorner& t) { t.wear.reset(); }},
      {"triple values are not tested", with(full_lf_corner(), {f32("LFtempL", -300), f32("LFtempR", kInf)}),
       [](TyreCorner& t) { t.surface_temp = TyreTriple{-300, 81, kInf}; }},
      {"pressure 0", with(full_lf_corner(), {f32("LFpressure", 0)}), [](TyreCorner& t) { t.pressure.reset(); }},
      {"pressure -0", with(full_lf_corner(), {f32("LFpressure", -0.0)}), [](TyreCorner& t) { t.pressure.reset(); }},
      {"pressure -1", with(full_lf_corner(), {f32("LFpressure", -1)}), [](TyreCorner& t) { t.pressure.reset(); }},
      {"pressure NaN", with(full_lf_corner(), {f32("LFpressure", kNan)}), [](TyreCorner& t) { t.pressure.reset(); }},
      {"pressure of the wrong type", with(full_lf_corner(), {i32("LFpressure", 180)}),
       [](TyreCorner& t) { t.pressure.reset(); }},
      {"cold pressure +inf", with(full_lf_corner(), {f32("LFcoldPressure", kInf)}),
       [](TyreCorner& t) { t.cold_pressure = kInf; }},
      {"cold pressure NaN", with(full_lf_corner(), {f32("LFcoldPressure", kNan)}),
       [](TyreCorner& t) { t.cold_pressure.reset(); }},
      {"a double pressure is narrowed", with(full_lf_corner(), {{"LFpressure", VarType::Double, 1, {181.5}}}),
       [](TyreCorner& t) { t.pressure = 181.5f; }},
      {"only tempL and tempR and a pressure", {f32("LFtempL", 80), f32("LFtempR", 82), f32("LFpressure", 180)},
       [](TyreCorner& t) {
         // Two temperatures of three form no triple, so only the pressure remains.
         t = TyreCorner{};
         t.pressure = 180.0f;
       }},
      {"another corner's channels", {f32("RFtempL", 80), f32("RFtempM", 81), f32("RFtempR", 82),
                                     f32("RFpressure", 180)},
       [](TyreCorner& t) { t = TyreCorner{}; }},
  };
  // A fresh telemetry per case, so the layout and offsets come from that case's channels only.
  for (const auto& c : cases) {
    const SyntheticTelemetry t(c.channels);
    TyreCorner want = full_lf_values();
    c.change(want);
    // The "LF" prefix selects the corner; the RF case shows channels of another corner are never
    // bound.
    EXPECT_EQ(read_tyre_corner(bind_tyre_vars(*t.layout(), "LF"), t.sample_bytes()), want) << c.what;
  }
}

// A reader only takes a value that lies wholly inside the sample.
TEST(TyreCornerReader, SampleTooShortReadsNothing) {
  const SyntheticTelemetry t(full_lf_corner());
  const std::vector<uint8_t> bytes = t.sample_bytes();
  const TyreBindings b = bind_tyre_vars(*t.layout(), "LF");
  // With an empty sample every offset lies past the end, so the corner stays empty.
  EXPECT_EQ(read_tyre_corner(b, {}), TyreCorner{});
  // Cut inside the last channel (cold pressure): only it is lost.
  TyreCorner want = full_lf_values();
  want.cold_pressure.reset();
  // Keeping offset + 3 bytes leaves 3 of the 4 bytes of the float, which is not enough, while
  // every earlier channel lies wholly before the cut.
  EXPECT_EQ(read_tyre_corner(b, Sample(bytes).first(b.cold_pressure.offset + 3)), want);
}

// ---- Lap deltas -----------------------------------------------------------------------------

TEST(LapDeltaReader, DeltaNeedsFiniteValueAndTrueFlag) {
  // Marks a channel that the case leaves out of the layout.
  const std::optional<double> none;
  const struct {
    const char* what;
    std::optional<double> value, dd;
    std::optional<bool> ok_flag;  // none: the flag channel is missing
    // LapDelta brace order is delta, dd, ok. The delta needs a finite value and a true flag.
    // Without the delta nothing is kept, not even a finite dd. dd is kept only if it is finite.
    LapDelta want;
  } cases[] = {
      {"flag false", 0.35, 0.1, false, {}},
      {"flag true, dd NaN", 0.35, kNan, true, {0.35f, std::nullopt, true}},
      {"flag true, dd finite", 0.35, -0.02, true, {0.35f, -0.02f, true}},
      {"flag true, dd +inf", 0.35, kInf, true, {0.35f, std::nullopt, true}},
      {"flag true, no dd channel", 0.35, none, true, {0.35f, std::nullopt, true}},
      {"negative delta", -1.25, 0.0, true, {-1.25f, 0.0f, true}},
      {"NaN delta, flag true", kNan, 0.1, true, {}},
      {"+inf delta, flag true", kInf, 0.1, true, {}},
      {"-inf delta, flag true", -kInf, 0.1, true, {}},
      {"no flag channel", 0.35, 0.1, std::nullopt, {}},
      {"no delta channel", none, 0.1, true, {}},
  };
  for (const auto& c : cases) {
    std::vector<SyntheticChannel> channels;
    if (c.value) channels.push_back(f32("LapDeltaToBestLap", *c.value));
    if (c.dd) channels.push_back(f32("LapDeltaToBestLap_DD", *c.dd));
    if (c.ok_flag) channels.push_back(flag("LapDeltaToBestLap_OK", *c.ok_flag));
    channels.push_back(f32("Speed", 1));  // keeps the layout non-empty
    const SyntheticTelemetry t(channels);
    // Group 0 of the bound lap delta channels is the one over the LapDeltaToBestLap channels.
    const LapDelta got = read_lap_delta(bind_lap_delta_channels(*t.layout())[0], t.sample_bytes());
    EXPECT_EQ(got, c.want) << c.what;
    // ok always mirrors whether a delta was read.
    EXPECT_EQ(got.ok, got.delta.has_value()) << c.what;
  }
}

// Only a Bool flag counts; an Int 1 is treated as false, so the whole delta is dropped.
TEST(LapDeltaReader, FlagOfTheWrongTypeCountsAsFalse) {
  const SyntheticTelemetry t({f32("LapDeltaToBestLap", 0.35), i32("LapDeltaToBestLap_OK", 1)});
  EXPECT_EQ(read_lap_delta(bind_lap_delta_channels(*t.layout())[0], t.sample_bytes()), LapDelta{});
}

// Groups are fixed by index: 0 reads the best lap channels, 1 the optimal lap, 3 the session
// optimal lap, and 2 none of the channels given here, so groups 0 and 2 stay empty.
TEST(LapDeltaReader, EachGroupReadsItsOwnChannels) {
  const SyntheticTelemetry t({f32("LapDeltaToSessionOptimalLap", 0.5), f32("LapDeltaToSessionOptimalLap_DD", 0.01),
                              flag("LapDeltaToSessionOptimalLap_OK", true), f32("LapDeltaToOptimalLap", 0.7),
                              flag("LapDeltaToOptimalLap_OK", true)});
  const auto groups = bind_lap_delta_channels(*t.layout());
  const auto bytes = t.sample_bytes();
  EXPECT_EQ(read_lap_delta(groups[0], bytes), LapDelta{});
  // No _DD channel for this group, so dd is empty while the delta is kept.
  EXPECT_EQ(read_lap_delta(groups[1], bytes), (LapDelta{0.7f, std::nullopt, true}));
  EXPECT_EQ(read_lap_delta(groups[2], bytes), LapDelta{});
  EXPECT_EQ(read_lap_delta(groups[3], bytes), (LapDelta{0.5f, 0.01f, true}));
}

// ---- Pit service ----------------------------------------------------------------------------

TEST(PitServiceReader, OneChannelSetsOnlyItsField) {
  // The rules shown by the cases. Fuel is kept only in unit "l" or "L" and must be finite and not
  // negative. Tyre pressures must be finite and positive. LapDistPct must lie in 0..1. pit_limiter
  // is bit 0x10 of a bit set or int, never of a float. Service flags are kept raw, bit 31
  // included. Status, compound and tyre set counts must be at least 0. Repair times must be finite
  // and not negative. OnPitRoad must be Bool.
  const struct {
    const char* what;
    SyntheticChannel channel;
    std::function<void(PitService&)> want;  // applied to an empty PitService
  } cases[] = {
      {"fuel 0 litres", {"PitSvFuel", VarType::Float, 1, {0.0}, "l"}, [](PitService& p) { p.fuel_to_add = 0.0f; }},
      {"fuel -0.5", {"PitSvFuel", VarType::Float, 1, {-0.5}, "l"}, [](PitService&) {}},
      {"fuel +inf", {"PitSvFuel", VarType::Float, 1, {kInf}, "l"}, [](PitService&) {}},
      {"fuel unit L", {"PitSvFuel", VarType::Float, 1, {30.0}, "L"}, [](PitService& p) { p.fuel_to_add = 30.0f; }},
      {"fuel unit kg", {"PitSvFuel", VarType::Float, 1, {30.0}, "kg"}, [](PitService&) {}},
      {"fuel unit Ltr", {"PitSvFuel", VarType::Float, 1, {30.0}, "Ltr"}, [](PitService&) {}},
      {"fuel without unit", {"PitSvFuel", VarType::Float, 1, {30.0}, ""}, [](PitService&) {}},
      {"fuel unit 'l or kWh'", {"PitSvFuel", VarType::Float, 1, {30.0}, "l or kWh"}, [](PitService&) {}},
      {"LF pressure 0", f32("PitSvLFP", 0), [](PitService&) {}},
      {"RF pressure 180", f32("PitSvRFP", 180), [](PitService& p) { p.tire_pressures[1] = 180.0f; }},
      {"LR pressure NaN", f32("PitSvLRP", kNan), [](PitService&) {}},
      {"RR pressure +inf", f32("PitSvRRP", kInf), [](PitService&) {}},
      {"RR pressure 150", f32("PitSvRRP", 150), [](PitService& p) { p.tire_pressures[3] = 150.0f; }},
      {"lap fraction 1.0", f32("LapDistPct", 1.0), [](PitService& p) { p.lap_dist_pct = 1.0f; }},
      {"lap fraction 0", f32("LapDistPct", 0.0), [](PitService& p) { p.lap_dist_pct = 0.0f; }},
      {"lap fraction 1.0001", f32("LapDistPct", 1.0001), [](PitService&) {}},
      {"lap fraction -0.0001", f32("LapDistPct", -0.0001), [](PitService&) {}},
      {"lap fraction NaN", f32("LapDistPct", kNan), [](PitService&) {}},
      {"engine warnings 0x30", bits("EngineWarnings", 0x30), [](PitService& p) { p.pit_limiter = true; }},
      {"engine warnings 0x20", bits("EngineWarnings", 0x20), [](PitService& p) { p.pit_limiter = false; }},
      // A bit set's bit 31 is a flag like the others: the value's sign means nothing.
      {"engine warnings 0x80000010", bits("EngineWarnings", 0x80000010), [](PitService& p) { p.pit_limiter = true; }},
      {"engine warnings 0x80000000", bits("EngineWarnings", 0x80000000),
       [](PitService& p) { p.pit_limiter = false; }},
      {"engine warnings as an int", i32("EngineWarnings", 0x10), [](PitService& p) { p.pit_limiter = true; }},
      {"engine warnings as a float", f32("EngineWarnings", 16), [](PitService&) {}},
      {"service flags 0x80000001", bits("PitSvFlags", 0x80000001),
       [](PitService& p) { p.service_flags = static_cast<int32_t>(0x80000001u); }},
      {"service flags 0", bits("PitSvFlags", 0), [](PitService& p) { p.service_flags = 0; }},
      {"service status 0", i32("PlayerCarPitSvStatus", 0), [](PitService& p) { p.service_status = 0; }},
      {"service status -1", i32("PlayerCarPitSvStatus", -1), [](PitService&) {}},
      {"repair left 12.5", f32("PitRepairLeft", 12.5), [](PitService& p) { p.repair_left = 12.5f; }},
      {"repair left -1", f32("PitRepairLeft", -1), [](PitService&) {}},
      {"repair left +inf", f32("PitRepairLeft", kInf), [](PitService&) {}},
      {"optional repair left 0", f32("PitOptRepairLeft", 0), [](PitService& p) { p.opt_repair_left = 0.0f; }},
      {"optional repair left NaN", f32("PitOptRepairLeft", kNan), [](PitService&) {}},
      {"tyre compound 2", i32("PitSvTireCompound", 2), [](PitService& p) { p.tire_compound = 2; }},
      {"tyre compound -1", i32("PitSvTireCompound", -1), [](PitService&) {}},
      {"tyre sets available 3", i32("TireSetsAvailable", 3), [](PitService& p) { p.tire_sets[0].available = 3; }},
      {"front tyre sets used 0", i32("FrontTireSetsUsed", 0), [](PitService& p) { p.tire_sets[1].used = 0; }},
      {"LF tyres available -1", i32("LFTiresAvailable", -1), [](PitService&) {}},
      {"RR tyres used 2", i32("RRTiresUsed", 2), [](PitService& p) { p.tire_sets[8].used = 2; }},
      {"on pit road", flag("OnPitRoad", true), [](PitService& p) { p.on_pit_road = true; }},
      {"on pit road as an int", i32("OnPitRoad", 1), [](PitService&) {}},
      {"not in the pit stall", flag("PlayerCarInPitStall", false), [](PitService& p) { p.in_pit_stall = false; }},
      {"pit stop active", flag("PitstopActive", true), [](PitService& p) { p.pitstop_active = true; }},
  };
  // A default DriverInfo carries no pit box position, and the speed limit is passed as empty, so
  // both stay empty in every case.
  const sdk::DriverInfo no_pit_box;
  for (const auto& c : cases) {
    const SyntheticTelemetry t({c.channel});
    PitService want;
    c.want(want);
    // Comparing the whole PitService checks that the one channel set no field other than its own.
    EXPECT_EQ(read_pit_service_sample(bind_pit_service_channels(*t.layout()), t.sample_bytes(), no_pit_box,
                                      std::nullopt),
              want)
        << c.what;
  }
}

// The fuel unit is checked when binding: any unit other than exactly "l" or "L" leaves the fuel
// binding absent, so a reader never sees it.
TEST(PitServiceReader, FuelInAnotherUnitIsNeverBound) {
  for (const char* unit : {"kg", "Ltr", "", "l or kWh", "kWh", "gal"}) {
    const SyntheticTelemetry t({{"PitSvFuel", VarType::Float, 1, {30.0}, unit}});
    EXPECT_TRUE(bind_pit_service_channels(*t.layout()).fuel.is_absent()) << '"' << unit << '"';
  }
  // Only these two spellings bind.
  for (const char* unit : {"l", "L"}) {
    const SyntheticTelemetry t({{"PitSvFuel", VarType::Float, 1, {30.0}, unit}});
    EXPECT_FALSE(bind_pit_service_channels(*t.layout()).fuel.is_absent()) << '"' << unit << '"';
  }
}

TEST(PitServiceReader, PitBoxFromDriverInfoAndSpeedLimitPassedOn) {
  const struct {
    std::optional<float> driver_pit_trk_pct;
    std::optional<float> want;
  } cases[] = {
      {1.0f, std::nullopt}, {0.0f, 0.0f},          {0.9999f, 0.9999f},   {-0.01f, std::nullopt},
      {kNan, std::nullopt}, {kInf, std::nullopt}, {std::nullopt, std::nullopt},
  };
  // Only Speed is in the layout, so no pit channel binds and only the driver info and the speed
  // limit can fill the result.
  const SyntheticTelemetry t({f32("Speed", 1)});
  const PitServiceBindings b = bind_pit_service_channels(*t.layout());
  for (const auto& c : cases) {
    sdk::DriverInfo info;
    info.DriverPitTrkPct = c.driver_pit_trk_pct;
    EXPECT_EQ(read_pit_service_sample(b, t.sample_bytes(), info, std::nullopt).pit_box_pct, c.want)
        << (c.driver_pit_trk_pct ? *c.driver_pit_trk_pct : -99.0f);
  }
  // The speed limit argument is copied into pit_speed_limit unchanged.
  const PitService p = read_pit_service_sample(b, t.sample_bytes(), sdk::DriverInfo{}, 20.0f);
  EXPECT_EQ(p.pit_speed_limit, 20.0f);
}

// Unlike the fuel unit, the type is checked at read time: a channel of the wrong type still binds,
// but reads as empty.
TEST(PitServiceReader, ChannelOfTheWrongTypeReadsAsNothing) {
  // Speed stored as an int: the float reader gives nothing.
  const SyntheticTelemetry t({i32("Speed", 31), i32("PitSvLFP", 180), f32("PitSvTireCompound", 1)});
  const PlayerBindings b = bind_player_channels(*t.layout());
  ASSERT_FALSE(b.speed.is_absent());
  // Bound but not a float, so the float read gives nothing.
  EXPECT_EQ(b.speed.read_f32(t.sample_bytes()), std::nullopt);
  // An int tyre pressure and a float compound both read as nothing, leaving an empty PitService.
  EXPECT_EQ(read_pit_service_sample(b.pit, t.sample_bytes(), sdk::DriverInfo{}, std::nullopt), PitService{});
}

// ---- Shift lights ---------------------------------------------------------------------------

TEST(ShiftLightReader, ReadsFourChannelsUnchecked) {
  // The array order is first, shift, last, blink. Last is stored as an int, so index 2 is empty,
  // and the blink value of -1 lands at index 3.
  const SyntheticTelemetry t({f32("PlayerCarSLFirstRPM", 5000), {"PlayerCarSLShiftRPM", VarType::Double, 1, {6500.5}},
                              f32("PlayerCarSLBlinkRPM", -1), i32("PlayerCarSLLastRPM", 7000)});
  const auto rpms = read_shift_light_rpms(bind_player_channels(*t.layout()).shift_lights, t.sample_bytes());
  EXPECT_EQ(rpms[0], 5000.0f);
  EXPECT_EQ(rpms[1], 6500.5f);       // a double, narrowed
  EXPECT_EQ(rpms[2], std::nullopt);  // wrong type
  EXPECT_EQ(rpms[3], -1.0f);         // not checked here
}

// Valid means each value is finite and above 0 (so -0 fails), first is at most shift and last, and
// shift and last are each at most blink. Equal values pass, and shift and last may come in either
// order.
TEST(ShiftLightCheck, PositiveFiniteAndOrdered) {
  const struct {
    ShiftLights rpms;  // first, shift, last, blink
    bool valid;
  } cases[] = {
      {{5000, 6500, 7000, 7200}, true},
      {{6000, 6000, 6000, 6000}, true},
      {{5000, 7000, 6500, 7200}, true},   // last below shift is fine
      {{5000, 7300, 7000, 7200}, false},  // shift above blink
      {{5000, 6500, 7300, 7200}, false},  // last above blink
      {{6600, 6500, 7000, 7200}, false},  // first above shift
      {{6600, 6700, 6500, 7200}, false},  // first above last
      {{0, 6500, 7000, 7200}, false},
      {{5000, 0, 7000, 7200}, false},
      {{5000, 6500, 0, 7200}, false},
      {{5000, 6500, 7000, 0}, false},
      {{-0.0f, 6500, 7000, 7200}, false},
      {{-5000, 6500, 7000, 7200}, false},
      {{kNan, 6500, 7000, 7200}, false},
      {{5000, 6500, 7000, kNan}, false},
      {{5000, 6500, 7000, kInf}, false},
      {{5000, kInf, kInf, kInf}, false},
  };
  for (const auto& c : cases) {
    const std::optional<ShiftLights> got = shift_lights_valid(c.rpms);
    EXPECT_EQ(got.has_value(), c.valid) << c.rpms[0] << ' ' << c.rpms[1] << ' ' << c.rpms[2] << ' ' << c.rpms[3];
    if (got) {
      // A valid set comes back unchanged.
      EXPECT_EQ(*got, c.rpms);
    }
  }
}

}  // namespace
}  // namespace revaz::sim
