// The ibt-lag command, an internal diagnostic: while the driver is on track it follows the newest
// .ibt file of the simulator's telemetry folder and prints, about once a second, how far the
// file's newest record lags the live session and each tyre's temperatures and pressure. A file
// the simulator keeps locked is reported with the processes that hold it and summarised once the
// lock ends. In an experimental mode it asks the simulator to restart its telemetry file whenever
// the live lap number goes up. Runs until Ctrl+C.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_error.h"
#include "app/ibt_lag/locked_files.h"
#include "platform/folder.h"
#include "recording/ibt/ibt_tail.h"

namespace revaz::app {

// Shared between the main thread, the watcher thread and the Ctrl+C handler; every access is one
// atomic load or store.
struct LiveLapState {
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  // The bits of a double: the last SessionTime of the live stream; NaN before the first.
  std::shared_ptr<std::atomic<uint64_t>> live_session_time =
      std::make_shared<std::atomic<uint64_t>>(0x7FF8000000000000ull);
  // The last Lap of the live stream; INT32_MIN before the first.
  std::shared_ptr<std::atomic<int32_t>> live_lap = std::make_shared<std::atomic<int32_t>>(INT32_MIN);

  double session_time() const;
};

// What the command asks of the system; tests give scripted ones so the loop runs without waiting.
struct IbtLagSystem {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<int64_t()> wall_now_unix_ns;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<platform::Expected<std::vector<platform::FolderEntry>, platform::IoError>(const std::string&)>
      list_folder;
  std::function<std::optional<int64_t>(const std::string&)> modified_unix_ns;
  std::function<recording::RecordResult<recording::IbtTail>(const std::string&)> open_tail;
  FileOpener open_file;
  std::function<std::vector<std::string>(const std::string&)> holders;
  std::function<platform::Expected<void, std::string>()> send_restart;
  std::function<void(std::string_view)> print;

  static IbtLagSystem real();
};

AppResult run_ibt_lag(const std::optional<std::string>& dir, bool restart_each_lap);

// The main loop over the folder until `stop` is set.
void run_ibt_lag_loop(const std::string& folder, bool restart_each_lap, const LiveLapState& cells,
                      const IbtLagSystem& system);

// The live session time and lap, from a 60 Hz live source, until `stop` is set or the source fails.
void watch_laps_thread(LiveLapState cells);

// The .ibt entry (extension in any letter case) with the latest write time, the later-listed on a
// tie; none when the folder cannot be listed or holds none.
std::optional<std::string> find_newest_ibt(const std::string& folder, const IbtLagSystem& system);

// Whether the experimental mode asks for a restart when the live lap goes from `previous` to
// `current`: only for a known lap that went up.
bool lap_went_up(int32_t previous, int32_t current);

}  // namespace revaz::app
