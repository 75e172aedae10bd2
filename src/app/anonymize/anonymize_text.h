// anonymize_session_text: rewrites a session-info text so that the people in the session can no
// longer be identified. Every driver gets a fictitious name, initials and team and identifiers of
// a fixed pattern; league and session identifiers and the simulator's telemetry file name are
// cleared; radio frequency names are replaced; and every line of the driver list whose key is not
// a harmless one is dropped. It works line by line on the text, never on a parsed document, so it
// cannot fail and keeps every other line, indentation and list dash exactly.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace revaz::app {

inline constexpr std::array<std::string_view, 12> kAnonGivenNames{
    "Ana", "Bruno", "Carla", "Diego", "Elena", "Felipe", "Gala", "Hugo", "Irene", "Joel", "Luc\u00eda", "Mateo"};

inline constexpr std::array<std::string_view, 24> kAnonFamilyNames{
    "Mendoza", "Kowalski", "Tanaka", "Okafor",  "Lindqvist", "Moreau",  "Haddad",   "Novak",
    "Duarte",  "Brennan",  "Sato",   "Ivanova", "Castell",   "Ferreyra", "Nakamura", "Albrecht",
    "Quiroga", "Halvorsen", "Bianchi", "Oyelaran", "Petrov",  "Ramires", "Vandermeer", "Soto"};

// Keys that may stay inside the Drivers list (compared exactly).
inline constexpr std::array<std::string_view, 34> kAnonKeptDriverKeys{
    "CarIdx",          "CarNumber",           "CarNumberRaw",         "CarClassID",
    "CarClassShortName", "CarClassColor",     "CarClassRelSpeed",     "CarClassEstLapTime",
    "CarClassLicenseLevel", "CarClassDryTireSetLimit", "CarClassWeightPenalty", "CarClassPowerAdjust",
    "CarClassMaxFuelPct", "CarID",            "CarPath",              "CarScreenName",
    "CarScreenNameShort", "CarIsPaceCar",     "CarIsAI",              "CarIsElectric",
    "IsSpectator",     "IRating",             "LicLevel",             "LicSubLevel",
    "LicString",       "LicColor",            "FlairID",              "FlairName",
    "CurDriverIncidentCount", "TeamIncidentCount", "CarCfg",          "CarCfgName",
    "BodyType",        "HelmetType"};

std::string anonymize_session_text(std::string_view text);

}  // namespace revaz::app
