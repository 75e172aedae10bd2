#include "app/record/record_command.h"

#include <fmt/format.h>

#include "app/console_text.h"
#include "app/record/recorder.h"
#include "platform/ctrl_c.h"
#include "platform/folder.h"
#include "platform/utf8.h"
#include "recording/live/live_source.h"

namespace revaz::app {

AppResult run_record(const std::string& out, uint32_t hz) {
  if (auto made = platform::create_folders(out); !made) return platform::unexpected(AppError::from(made.error()));
  // Ctrl+C only sets the flag, which the live source reads whenever it has nothing queued; the
  // watch is removed on every way out of this function.
  auto watch = platform::CtrlCWatch::install();
  if (!watch) return platform::unexpected(AppError(watch.error().text()));

  print_out("re-vaz 0.20.0 — esperando a iRacing… (Ctrl+C para terminar)\n");
  print_out(fmt::format("Carpeta de salida: {}\n", platform::utf8_lossy(out)));

  recording::LiveSource source = recording::LiveSource::make(hz).with_stop_flag(watch->flag());
  Recorder recorder(out, hz, RecorderEnvironment::real());
  for (;;) {
    recording::NextEvent next = source.next_event();
    if (!next) {
      // The writer is sound: keep what was recorded as a finished file. Should finishing fail
      // too, the file still holds every complete chunk, and the source's error is the one told.
      (void)recorder.finish_recording();
      return platform::unexpected(AppError::from(next.error()));
    }
    if (!next->has_value()) {
      if (auto finished = recorder.finish_recording(); !finished) return finished;
      print_out("Listo.\n");
      return {};
    }
    if (auto handled = recorder.on_event(**next); !handled) return handled;
  }
}

}  // namespace revaz::app
