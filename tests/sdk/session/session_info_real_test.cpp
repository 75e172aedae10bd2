// The session-info texts of real simulator files parse, and give the values they hold.
#include <gtest/gtest.h>

#include <string>

#include "sdk/sdk_header.h"
#include "sdk/session/session_info.h"
#include "sdk/session/session_text.h"
#include "support/test_data.h"

namespace revaz::sdk {
namespace {

// Keeps the fixture's bytes as they are, with no header and no decoding, so the YAML reaches
// parse_session_info exactly as stored.
std::string text_file(const std::string& name) {
  const auto bytes = test::read_data(name);
  return std::string(bytes.begin(), bytes.end());
}

// The session-info area of a telemetry file or memory image, as its header places it, decoded.
std::string session_area(const std::string& name) {
  // The header is parsed from the start of the file; on failure ADD_FAILURE records a non-fatal
  // failure, and the empty string goes on to parse_ok.
  const auto bytes = test::read_data(name);
  const auto header = SdkHeader::parse(bytes);
  if (!header) {
    ADD_FAILURE() << name << ": " << header.error().message();
    return {};
  }
  // The sum is taken in uint64_t, so the check compares the area's true end with the file size;
  // e.g. offset 1000 and length 500 in a 1200-byte file fail.
  const uint64_t offset = static_cast<uint64_t>(header->sessionInfoOffset);
  const uint64_t len = static_cast<uint64_t>(header->sessionInfoLen);
  if (offset + len > bytes.size()) {
    ADD_FAILURE() << name << ": session area beyond the file";
    return {};
  }
  // Only the header's slice is decoded: cut at its first zero byte, and kept as UTF-8 or read as
  // Windows-1252.
  return decode_session_text(std::span<const uint8_t>(bytes).subspan(offset, len));
}

SessionInfo parse_ok(const std::string& text) {
  // EXPECT_TRUE is non-fatal, so a failed parse yields a default SessionInfo and the later ASSERTs
  // on empty vectors stop the test. error() is reached only when the parse failed.
  auto parsed = parse_session_info(text);
  EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().message());
  return parsed ? std::move(*parsed) : SessionInfo{};
}

TEST(SessionInfoRealTexts, SpielbergTelemetryFile) {
  const SessionInfo info = parse_ok(session_area("spielberg-short.ibt"));
  const WeekendInfo& w = info.WeekendInfo;
  EXPECT_EQ(w.TrackName, "spielberg gp");
  EXPECT_EQ(w.TrackID, 403);
  EXPECT_EQ(w.TrackDisplayName, "Red Bull Ring");
  EXPECT_EQ(w.TrackConfigName, "Grand Prix");
  EXPECT_EQ(w.TrackNumTurns, 9);
  EXPECT_EQ(w.track_length_m(), 4280.0f);
  ASSERT_TRUE(w.pit_speed_limit_mps().has_value());
  EXPECT_NEAR(*w.pit_speed_limit_mps(), 22.2222f, 1e-4f);
  // Exact equality pins the conversion to one float multiply: 80 kph times 0.27777779 is about
  // 22.2222 m/s, the value checked loosely just above.
  EXPECT_EQ(w.pit_speed_limit_mps(), 80.0f * 0.27777779f);
  EXPECT_FALSE(w.WeekendOptions.IncidentLimit.has_value());  // "unlimited"
  EXPECT_FALSE(w.is_replay());

  // Sectors keep text order, so index 2 holds SectorNum 2.
  ASSERT_EQ(info.SplitTimeInfo.Sectors.size(), 3u);
  EXPECT_EQ(info.SplitTimeInfo.Sectors[2].SectorNum, 2);
  EXPECT_EQ(info.SplitTimeInfo.Sectors[2].SectorStartPct, 0.668198f);

  ASSERT_FALSE(info.DriverInfo.Drivers.empty());
  // The lookup returns a pointer, so ASSERT_NE stops the test before a null one is dereferenced.
  const Driver* me = info.DriverInfo.driver_by_car_idx(info.DriverInfo.DriverCarIdx);
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->TeamName, "George v Rensburg");
  EXPECT_EQ(me->CarClassColor, 0xFFFFFFu);
  EXPECT_FALSE(me->LicColor.has_value());  // "0xundefined"
  EXPECT_EQ(me->CurDriverIncidentCount, 12);
  EXPECT_FALSE(info.SessionInfo.Sessions.empty());
  EXPECT_FALSE(info.CameraInfo.Groups.empty());
}

TEST(SessionInfoRealTexts, TsukubaTelemetryFile) {
  const SessionInfo info = parse_ok(session_area("tsukuba-formulavee-2laps.ibt"));
  EXPECT_EQ(info.WeekendInfo.track_length_m(), 680.0f);
  // 48.28 kph times 0.27777779 is about 13.41 m/s; the optional compares equal to a plain float.
  EXPECT_EQ(info.WeekendInfo.pit_speed_limit_mps(), 48.28f * 0.27777779f);
  ASSERT_FALSE(info.DriverInfo.Drivers.empty());
  EXPECT_EQ(info.DriverInfo.Drivers[0].TeamName, "Max Teichert2");
  EXPECT_FALSE(info.DriverInfo.Drivers[0].LicColor.has_value());
}

TEST(SessionInfoRealTexts, LiveMemoryImage) {
  // A memory image is read through the same header fields as a telemetry file.
  const SessionInfo info = parse_ok(session_area("monza-live-memory.bin"));
  EXPECT_EQ(info.WeekendInfo.track_length_m(), 5750.0f);
  EXPECT_FALSE(info.WeekendInfo.WeekendOptions.IncidentLimit.has_value());
  ASSERT_FALSE(info.DriverInfo.Drivers.empty());
}

TEST(SessionInfoRealTexts, OfflineTesting) {
  const SessionInfo info = parse_ok(text_file("offline-testing-monza.yaml"));
  const WeekendInfo& w = info.WeekendInfo;
  EXPECT_EQ(w.TrackName, "monza full");
  EXPECT_EQ(w.TrackConfigName, "");  // written with nothing after the colon
  EXPECT_EQ(w.SimMode, "full");
  EXPECT_EQ(w.track_length_m(), 5750.0f);
  ASSERT_EQ(info.SessionInfo.Sessions.size(), 1u);
  const Session& s = info.SessionInfo.Sessions[0];
  EXPECT_EQ(s.SessionLaps, "unlimited");
  EXPECT_EQ(s.SessionType, "Offline Testing");
  EXPECT_TRUE(s.ResultsPositions.empty());  // written as a null value
  EXPECT_EQ(s.ResultsNumCautionFlags, 0u);
  // Only group 9 is checked to be the scenic one; group 8 shows the flag is set per group.
  ASSERT_EQ(info.CameraInfo.Groups.size(), 20u);
  EXPECT_EQ(info.CameraInfo.Groups[9].GroupName, "Scenic");
  EXPECT_TRUE(info.CameraInfo.Groups[9].IsScenic);
  EXPECT_FALSE(info.CameraInfo.Groups[8].IsScenic);
}

TEST(SessionInfoRealTexts, TeamPracticeKeepsHashInTeamName) {
  const SessionInfo info = parse_ok(text_file("team-practice-motegi.yaml"));
  ASSERT_FALSE(info.DriverInfo.Drivers.empty());
  const Driver& d = info.DriverInfo.Drivers[0];
  // Unquoted, a blank then '#' would begin a YAML comment and cut the name short; the full value
  // including "#37" is required.
  EXPECT_EQ(d.TeamName, "Team Antti Pihlaja #37");
  EXPECT_EQ(d.UserName, "Antti Pihlaja");
  EXPECT_EQ(d.AbbrevName, "Pihlaja, A");
  // The car number is kept both as text and as an integer.
  EXPECT_EQ(d.CarNumber, "37");
  EXPECT_EQ(d.CarNumberRaw, 37);
  EXPECT_EQ(d.TeamID, 27287);
  // A real hex colour is parsed, unlike the undefined one in the first test, which gives no value.
  EXPECT_EQ(d.LicColor, 0x0153DBu);
  EXPECT_EQ(d.LicString, "A 4.24");
  EXPECT_EQ(info.DriverInfo.DriverPitTrkPct, 0.996f);
  EXPECT_EQ(info.DriverInfo.DriverCarRedLine, 7820.0f);
}

}  // namespace
}  // namespace revaz::sdk
