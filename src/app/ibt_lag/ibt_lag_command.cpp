/*
 * Measures how far the simulator's .ibt file trails the live session: a background thread copies
 * live session time and lap into atomic cells, while a polling loop tails the newest fresh .ibt
 * and prints live time, file time, their difference and wheel readings once a second. A file that
 * cannot be opened because it is locked is kept as pending until a later pass can open it, then
 * reported with its wait and a summary. With the restart option, each new lap sends a telemetry
 * restart request. Outside effects go through IbtLagSystem hooks, and loop and thread both stop on
 * the Ctrl+C flag.
 */
#include "app/ibt_lag/ibt_lag_command.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "analysis/telemetry_folder/telemetry_folder.h"
#include "app/console_text.h"
#include "app/file_names.h"
#include "app/ibt_lag/ibt_summary.h"
#include "platform/ctrl_c.h"
#include "platform/file_holders.h"
#include "platform/simulator_broadcast.h"
#include "platform/utf8.h"
#include "recording/live/live_source.h"

namespace revaz::app {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Pause after a pass that followed nothing: no file, a stale or released file, or a file still
// locked.
constexpr auto kPassPause = 500ms;
// Longer pause after an open or read error other than a sharing violation; such errors are printed
// on every pass that hits them.
constexpr auto kErrorPause = 2000ms;
// While following, the wait after a read that brought no new frame.
constexpr auto kPollPause = 50ms;
constexpr auto kStatusEvery = 1s;
// A followed file that brings no frame for longer than this is given up, so the next pass can look
// for a newer one.
constexpr auto kGrowthLimit = 5s;
// A file whose last write is this many whole seconds old or more is not followed; 29.9 s truncates
// to 29 and still counts as fresh.
constexpr int64_t kFreshSeconds = 30;

// The last path component as text.
std::string file_name(const std::string& path) { return platform::utf8_lossy(file_name_of(path)); }

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Paths are matched with platform::same_path rather than string equality, in both the pending list
// and the released list.
bool held_in(const std::vector<PendingLockedFile>& pending, const std::string& path) {
  return std::any_of(pending.begin(), pending.end(),
                     [&](const PendingLockedFile& p) { return platform::same_path(p.path, path); });
}

bool held_in(const std::vector<std::string>& paths, const std::string& path) {
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return platform::same_path(p, path); });
}

class IbtLagLoop {
 public:
  // Keeps references to the cells and hooks, so both must outlive the loop; run_ibt_lag_loop
  // builds and runs it in one expression.
  IbtLagLoop(std::string folder, bool restart_each_lap, const LiveLapState& cells, const IbtLagSystem& system)
      : folder_(std::move(folder)), restart_each_lap_(restart_each_lap), cells_(cells), sys_(system) {}

  void run() {
    while (!cells_.stop->load(std::memory_order_relaxed)) {
      restart_broadcast();
      report_released_files();
      // A pass that followed a file returns no pause, so the next search starts at once.
      const std::chrono::milliseconds pause = follow_newest_file();
      if (pause.count() > 0) sys_.sleep(pause);
    }
  }

 private:
  // Step A: one telemetry-restart request per pass when the live lap went up.
  void restart_broadcast() {
    if (!restart_each_lap_) return;
    const int32_t current = cells_.live_lap->load(std::memory_order_relaxed);
    if (current == previous_lap_) return;
    // The first reading only sets previous_lap_, and a falling lap sends nothing; only a rise such
    // as 3 to 4 asks for a restart.
    if (lap_went_up(previous_lap_, current)) {
      if (auto sent = sys_.send_restart(); sent) {
        sys_.print(fmt::format("\u21bb Vuelta {}: pedido a iRacing cerrar el .ibt\n", current));
      } else {
        sys_.print(fmt::format("\u26a0 no pude enviar el comando a iRacing: {}\n", sent.error()));
      }
    }
    // Remembered even when the send failed, so each lap change is acted on at most once.
    previous_lap_ = current;
  }

  // Step B: the locked files that can be opened again, reported and summarised once.
  void report_released_files() {
    // Each pending file is tried with open_file; those that open are reported now, and the rest
    // stay pending for the next pass.
    PartitionedFiles parts = partition_locked_files(pending_, sys_.open_file);
    pending_ = std::move(parts.locked);
    for (const PendingLockedFile& entry : parts.released) {
      double since_write = 0.0;
      if (const auto modified = sys_.modified_unix_ns(entry.path)) {
        const int64_t now = sys_.wall_now_unix_ns();
        // A modification time that cannot be read, or one later than the wall clock, leaves the
        // time since the last write at 0.
        if (*modified <= now) since_write = static_cast<double>(now - *modified) / 1e9;
      }
      // The wait counts on the steady clock from the pass that first found the file locked.
      const double waited = seconds_between(entry.first_seen, sys_.now());
      sys_.print(fmt::format("\u2714 {} liberado ({} s despu\u00e9s de su \u00faltima escritura; esper\u00e9 {} s)\n",
                             file_name(entry.path), fixed(since_write, 1), fixed(waited, 0)));
      auto summary = summarize_released_ibt(entry.path, sys_.open_file);
      if (summary) {
        for (const std::string& line : *summary) sys_.print("   " + line + "\n");
      } else {
        sys_.print("   \u26a0 no pude leerlo: " + error_text(summary.error()) + "\n");
      }
      // Recorded so that later passes never follow or report this file again, even while it stays
      // the newest.
      released_.push_back(entry.path);
    }
  }

  // Step C: the newest fresh file, followed; the pause before the next pass.
  std::chrono::milliseconds follow_newest_file() {
    const std::optional<std::string> newest = find_newest_ibt(folder_, sys_);
    if (!newest) return kPassPause;
    const std::optional<int64_t> modified = sys_.modified_unix_ns(*newest);
    const int64_t now = sys_.wall_now_unix_ns();
    // Stale means an unknown modification time, one in the future, or one at least kFreshSeconds
    // old in whole seconds.
    if (!modified || *modified > now || (now - *modified) / 1000000000 >= kFreshSeconds) return kPassPause;
    if (held_in(released_, *newest)) return kPassPause;

    // Opening and following can both fail; either error goes to on_error with this path.
    auto tail = sys_.open_tail(*newest);
    if (!tail) return on_error(*newest, tail.error());
    auto followed = follow(*tail, *newest);
    if (!followed) return on_error(*newest, followed.error());
    // Following ended without error (the file stopped growing or a stop was requested), so the
    // next pass starts without a pause.
    return 0ms;
  }

  std::chrono::milliseconds on_error(const std::string& path, const recording::RecordError& error) {
    if (!is_sharing_violation({error})) {
      sys_.print(fmt::format("\u26a0 {}: {}\n", platform::utf8_lossy(path), error.message()));
      return kErrorPause;
    }
    // A locked file that is already pending or released is announced only once; later passes just
    // wait.
    if (held_in(pending_, path) || held_in(released_, path)) return kPassPause;
    const std::vector<std::string> holders = sys_.holders(path);
    std::string names;
    // Holder names are joined with commas; an empty list prints "(desconocido)".
    for (const std::string& h : holders) names += (names.empty() ? "" : ", ") + h;
    if (names.empty()) names = "(desconocido)";
    sys_.print(fmt::format("\U0001F512 {} est\u00e1 bloqueado mientras se escribe. Lo tiene abierto: {}\n",
                           file_name(path), names));
    sys_.print("   Espero a que se cierre (al volver al box o, en modo experimental, al terminar la vuelta).\n");
    // first_seen starts the wait that is reported when the file is released.
    pending_.push_back({path, sys_.now()});
    return kPassPause;
  }

  // Follows the file while it grows, printing the status line once a second.
  recording::RecordResult<void> follow(recording::IbtTail& tail, const std::string& path) {
    sys_.print(fmt::format("\u25cf Siguiendo {}\n", file_name(path)));
    // Until a layout event arrives, SessionTime reads as absent and the file time shows as NaN.
    sdk::VarRef session_time = sdk::VarRef::absent();
    std::vector<WheelChannels> wheels;
    std::optional<recording::ByteBlock> held;
    Clock::time_point status_since = sys_.now();
    Clock::time_point growth_since = status_since;
    while (!cells_.stop->load(std::memory_order_relaxed)) {
      bool grew = false;
      // Drains every event available now; an empty event means the tail has nothing more for the
      // moment.
      for (;;) {
        auto event = tail.next_event();
        if (!event) return platform::unexpected(event.error());
        if (!*event) break;
        // Each new layout re-resolves SessionTime and the wheel channels against it.
        if (const auto* layout = (*event)->get_if<recording::StreamEvent::Layout>()) {
          session_time = layout->layout->var_ref("SessionTime");
          wheels = wheel_channels(kWheelCodes, *layout->layout);
        } else if (const auto* frame = (*event)->get_if<recording::StreamEvent::Frame>()) {
          // Only the latest frame is kept, so each status line shows the newest sample.
          held = frame->sample;
          grew = true;
        }
      }
      if (grew) {
        growth_since = sys_.now();
      } else {
        // Sleeps only after an empty read, so a file that keeps growing is drained without delay.
        sys_.sleep(kPollPause);
      }
      const Clock::time_point now = sys_.now();
      // A status line is printed once per kStatusEvery, and only after some frame has been read.
      if (now - status_since >= kStatusEvery) {
        status_since = now;
        if (held) print_status(*held, session_time, wheels);
      }
      // More than kGrowthLimit without a frame ends the follow with success.
      if (now - growth_since > kGrowthLimit) {
        sys_.print("\u25cb El archivo dej\u00f3 de crecer; buscando uno nuevo\u2026\n");
        return {};
      }
    }
    return {};
  }

  void print_status(const recording::ByteBlock& sample, const sdk::VarRef& session_time,
                    const std::vector<WheelChannels>& wheels) {
    const double live = cells_.session_time();
    // A sample without SessionTime gives NaN, which carries into the lag and prints as "NaN"; live
    // 125.4 and file 121.9 print a lag of 3.5.
    const double file = session_time.read_f64(sample.bytes()).value_or(std::nan(""));
    std::string wheel_text;
    for (const std::string& w : format_wheel_statuses(kWheelCodes, wheels, sample.bytes())) {
      wheel_text += (wheel_text.empty() ? "" : " | ") + w;
    }
    sys_.print(fmt::format("vivo {}s | ibt {}s | demora {}s | {}\n", fixed_right(live, 8, 1), fixed_right(file, 8, 1),
                           fixed_right(live - file, 5, 1), wheel_text));
  }

  // Only the first link of the chain is shown: plain text as it is, an IoError by its text, any
  // other error by its message; an empty chain gives an empty string.
  static std::string error_text(const std::vector<ErrorLink>& chain) {
    if (chain.empty()) return {};
    return std::visit(
        [](const auto& e) -> std::string {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, std::string>) {
            return e;
          } else if constexpr (std::is_same_v<E, platform::IoError>) {
            return e.text();
          } else {
            return e.message();
          }
        },
        chain.front());
  }

  std::string folder_;
  bool restart_each_lap_;
  const LiveLapState& cells_;
  const IbtLagSystem& sys_;
  // Files found locked, each with the time it was first seen; an entry leaves the list once its
  // file can be opened.
  std::vector<PendingLockedFile> pending_;
  // Files already reported as released; they are never followed again in this run.
  std::vector<std::string> released_;
  // INT32_MIN marks that no lap has been read yet.
  int32_t previous_lap_ = INT32_MIN;
};

}  // namespace

// The watcher stores the double's bits in a 64-bit atomic; bit_cast turns them back into the same
// value.
double LiveLapState::session_time() const {
  return std::bit_cast<double>(live_session_time->load(std::memory_order_relaxed));
}

// Binds each hook to the steady clock, the system clock as nanoseconds since the Unix epoch, the
// file system, the process list, the simulator broadcast and standard output.
IbtLagSystem IbtLagSystem::real() {
  IbtLagSystem s;
  s.now = [] { return Clock::now(); };
  s.wall_now_unix_ns = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  s.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  s.list_folder = [](const std::string& path) { return platform::list_folder(path); };
  s.modified_unix_ns = [](const std::string& path) { return platform::modified_unix_ns(path); };
  s.open_tail = [](const std::string& path) { return recording::IbtTail::open(path); };
  s.open_file = [](const std::string& path) { return platform::File::open_read(path); };
  s.holders = [](const std::string& path) { return platform::list_processes_holding(path); };
  s.send_restart = [] { return platform::send_telemetry_restart(); };
  s.print = [](std::string_view text) { print_out(text); };
  return s;
}

// (INT32_MIN, 1) gives false, (3, 4) gives true, and (4, 1) gives false.
bool lap_went_up(int32_t previous, int32_t current) { return previous != INT32_MIN && current > previous; }

std::optional<std::string> find_newest_ibt(const std::string& folder, const IbtLagSystem& system) {
  auto entries = system.list_folder(folder);
  // An unreadable folder is treated like one without .ibt files.
  if (!entries) return std::nullopt;
  const platform::FolderEntry* newest = nullptr;
  for (const platform::FolderEntry& e : *entries) {
    if (!has_extension(e.name, "ibt")) continue;
    // Only names with an ibt extension in any ASCII case count; with >=, a later entry with the
    // same write time wins.
    if (newest == nullptr || e.last_write_unix_ns >= newest->last_write_unix_ns) newest = &e;
  }
  if (newest == nullptr) return std::nullopt;
  return platform::path_in_folder(folder, newest->name);
}

void run_ibt_lag_loop(const std::string& folder, bool restart_each_lap, const LiveLapState& cells,
                      const IbtLagSystem& system) {
  IbtLagLoop(folder, restart_each_lap, cells, system).run();
}

// If the source fails, the thread ends and the loop keeps seeing the last values it stored.
void watch_laps_thread(LiveLapState cells) {
  recording::LiveSource source = recording::LiveSource::make(60).with_stop_flag(cells.stop);
  sdk::VarRef session_time = sdk::VarRef::absent();
  sdk::VarRef lap = sdk::VarRef::absent();
  for (;;) {
    recording::NextEvent next = source.next_event();
    if (!next || !*next) return;  // a failing source ends the thread without a word
    const recording::StreamEvent& event = **next;
    // Each layout re-resolves SessionTime and Lap; a frame stores whichever of the two it can read
    // and leaves the other cell unchanged.
    if (const auto* layout = event.get_if<recording::StreamEvent::Layout>()) {
      session_time = layout->layout->var_ref("SessionTime");
      lap = layout->layout->var_ref("Lap");
    } else if (const auto* frame = event.get_if<recording::StreamEvent::Frame>()) {
      if (const auto t = session_time.read_f64(frame->sample.bytes())) {
        cells.live_session_time->store(std::bit_cast<uint64_t>(*t), std::memory_order_relaxed);
      }
      if (const auto l = lap.read_i32(frame->sample.bytes())) cells.live_lap->store(*l, std::memory_order_relaxed);
    }
  }
}

AppResult run_ibt_lag(const std::optional<std::string>& dir, bool restart_each_lap) {
  // An explicit --dir wins; otherwise the telemetry folder is looked up.
  const std::optional<std::string> folder = dir ? dir : analysis::find_telemetry_dir();
  if (!folder) return platform::unexpected(AppError("no encontr\u00e9 Documentos\\iRacing\\telemetry; us\u00e1 --dir"));
  auto watch = platform::CtrlCWatch::install();
  if (!watch) return platform::unexpected(AppError(watch.error().text()));
  LiveLapState cells;
  // The Ctrl+C flag is the stop flag that both the watcher thread and the loop poll.
  cells.stop = watch->flag();
  // Joined before returning: the live source sees the stop flag within one poll, and a thread
  // still reading shared memory while the process tears down would be undefined behaviour.
  std::thread watcher;
  try {
    // If starting the thread throws, watcher stays empty and the function returns before the loop
    // runs.
    watcher = std::thread(watch_laps_thread, cells);
  } catch (const std::system_error& e) {
    return platform::unexpected(AppError(fmt::format("no pude iniciar la lectura de la sesión en vivo: {}", e.what())));
  }
  print_out(fmt::format("re-vaz ibt-lag (interno) \u2014 carpeta: {}\n", platform::utf8_lossy(*folder)));
  if (restart_each_lap) {
    print_out("Modo experimental: al cruzar la l\u00ednea se le pide a iRacing cerrar el .ibt.\n");
  }
  print_out("Entr\u00e1 al auto y manej\u00e1. Ctrl+C para terminar.\n\n");
  const IbtLagSystem system = IbtLagSystem::real();
  // Blocks until Ctrl+C sets the stop flag.
  run_ibt_lag_loop(*folder, restart_each_lap, cells, system);
  watcher.join();
  return {};
}

}  // namespace revaz::app
