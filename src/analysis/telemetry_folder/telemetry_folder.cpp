/*
 * Finds the simulator's telemetry folder by building an ordered list of possible Documents folders
 * from a DocumentsSources snapshot, dropping repeats, and returning the first whose
 * iRacing\telemetry subfolder exists. from_system reads the known folder and three environment
 * variables once; the other functions work only on that snapshot, except first_telemetry_dir,
 * which checks the disk.
 */
#include "analysis/telemetry_folder/telemetry_folder.h"

#include <algorithm>

#include "platform/environment.h"
#include "platform/folder.h"
#include "platform/known_folders.h"

namespace revaz::analysis {

namespace {

using platform::path_in_folder;

// Only presence decides, so a set but empty USERPROFILE is still chosen over HOME.
std::optional<std::string> profile_folder(const DocumentsSources& s) { return s.user_profile ? s.user_profile : s.home; }

}  // namespace

DocumentsSources DocumentsSources::from_system() {
  // The values follow the field order of DocumentsSources: known folder, USERPROFILE, HOME,
  // OneDrive.
  return {platform::known_documents_folder(), platform::environment_variable("USERPROFILE"),
          platform::environment_variable("HOME"), platform::environment_variable("OneDrive")};
}

std::optional<std::string> profile_documents_dir(const DocumentsSources& s) {
  const std::optional<std::string> profile = profile_folder(s);
  if (!profile) return std::nullopt;
  return path_in_folder(*profile, "Documents");
}

std::optional<std::string> known_documents_dir(const DocumentsSources& s) {
  // An empty known folder counts as missing here, unlike the profile variables.
  if (s.known_documents && !s.known_documents->empty()) return s.known_documents;
  return profile_documents_dir(s);
}

std::vector<std::string> documents_dir_candidates(const DocumentsSources& s) {
  std::vector<std::string> all;
  // Without a known folder this is the profile's Documents, which the next push repeats; the loop
  // below drops the repeat and keeps the first place.
  if (auto known = known_documents_dir(s)) all.push_back(*known);
  if (auto profile = profile_folder(s)) {
    all.push_back(path_in_folder(*profile, "Documents"));
    const std::string one_drive = path_in_folder(*profile, "OneDrive");
    all.push_back(path_in_folder(one_drive, "Documents"));
    all.push_back(path_in_folder(one_drive, "Documentos"));
  }
  if (s.one_drive) all.push_back(path_in_folder(*s.one_drive, "Documents"));
  std::vector<std::string> unique;
  for (std::string& candidate : all) {
    const bool seen = std::any_of(unique.begin(), unique.end(),
                                  [&](const std::string& kept) { return platform::same_path(kept, candidate); });
    if (!seen) unique.push_back(std::move(candidate));
  }
  return unique;
}

std::optional<std::string> first_telemetry_dir(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    // Returns the joined telemetry path, not the candidate; an empty list gives none.
    const std::string telemetry = path_in_folder(path_in_folder(candidate, "iRacing"), "telemetry");
    if (platform::is_directory(telemetry)) return telemetry;
  }
  return std::nullopt;
}

std::optional<std::string> find_telemetry_dir() {
  return first_telemetry_dir(documents_dir_candidates(DocumentsSources::from_system()));
}

}  // namespace revaz::analysis
