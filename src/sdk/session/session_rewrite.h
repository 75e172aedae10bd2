// The quoting rewrite of session-info texts. The simulator writes names, teams and other texts
// unquoted, so a team called "#1 Racing", a city holding ": " or a name starting with "- " would
// read as a comment, a mapping or a list. Before the text is read, the values of the keys that
// are always text are put in single quotes, line by line.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace revaz::sdk {

inline constexpr std::array<std::string_view, 34> kSessionStringKeys = {
    "UserName",       "AbbrevName",       "Initials",        "TeamName",           "CarScreenName",
    "CarScreenNameShort", "CarClassShortName", "CarNumber",   "LicString",          "FlairName",
    "ClubName",       "DivisionName",     "TrackName",       "TrackDisplayName",   "TrackDisplayShortName",
    "TrackConfigName", "TrackCity",       "TrackCountry",    "SessionName",        "SessionType",
    "SessionSubType", "ReasonOutStr",     "EventType",       "Category",           "CarDesignStr",
    "CarPath",        "SimMode",          "TrackType",       "TrackLength",        "SessionLaps",
    "SessionTime",    "HelmetDesignStr",  "SuitDesignStr",   "CarNumberDesignStr",
};

// For each line "<dashes and blanks>Key:value" whose Key is one of kSessionStringKeys, the value
// trimmed of White_Space is written as "<prefix>Key: '<value, quotes doubled>'", unless it is
// already in single or double quotes. Every other line is copied. CR LF line ends become LF.
std::string quote_session_strings(std::string_view text);

}  // namespace revaz::sdk
