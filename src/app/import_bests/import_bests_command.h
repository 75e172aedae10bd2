// The import-bests command: walks a folder of the simulator's .ibt files, subfolders included,
// and replays each file through the simulator adapter and a fresh sector processor, which
// validates the player's laps and merges the best lap and sectors of each car, track and
// configuration into the bests store. Prints one summary line at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_error.h"
#include "platform/expected.h"
#include "platform/io_error.h"

namespace revaz::app {

struct ImportCounters {
  uint64_t files = 0;               // .ibt files found and attempted
  uint64_t valid_laps = 0;          // laps validated and fed to the bests
  uint64_t files_without_laps = 0;  // files imported without error that gave no valid lap
  uint64_t errors = 0;              // files whose import failed
};

AppResult run_import_bests(const std::string& folder, const std::optional<std::string>& data_dir);

// Depth first, entries in the order the system lists them; links and junctions are neither
// followed nor imported. Only a folder that cannot be listed stops the walk.
platform::Expected<void, platform::IoError> import_folder(const std::string& folder, const std::string& data_dir,
                                                          ImportCounters& counters);

// The file's validated-lap count, or none when its import failed.
std::optional<uint64_t> import_ibt_file(const std::string& path, const std::string& data_dir);

}  // namespace revaz::app
