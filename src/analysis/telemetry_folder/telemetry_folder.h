// Where the simulator writes its .ibt files: an iRacing\telemetry folder inside the user's
// Documents folder, which may be the system's known Documents folder, the profile's, or one under
// OneDrive (also with its Spanish name). The first candidate whose telemetry folder exists wins.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace revaz::analysis {

// What the search starts from: the system's Documents folder and the environment variables.
struct DocumentsSources {
  std::optional<std::string> known_documents;  // the system's known folder
  std::optional<std::string> user_profile;     // USERPROFILE
  std::optional<std::string> home;             // HOME
  std::optional<std::string> one_drive;        // OneDrive
  static DocumentsSources from_system();
};

// The profile folder (USERPROFILE, else HOME) joined with "Documents".
std::optional<std::string> profile_documents_dir(const DocumentsSources& sources);
// The known folder, else the profile's Documents folder.
std::optional<std::string> known_documents_dir(const DocumentsSources& sources);

// In order: the known folder; the profile's Documents, OneDrive\Documents and OneDrive\Documentos;
// OneDrive's Documents. Duplicates (equal component by component) keep their first place.
std::vector<std::string> documents_dir_candidates(const DocumentsSources& sources);

// The first candidate's iRacing\telemetry that is an existing folder.
std::optional<std::string> first_telemetry_dir(const std::vector<std::string>& candidates);

std::optional<std::string> find_telemetry_dir();

}  // namespace revaz::analysis
