/*
 * Fills the bests store from a folder tree of .ibt files. `run_import_bests` picks the data folder
 * and calls `import_folder`. That walks the tree depth first and calls `import_ibt_file` on each
 * .ibt file, adding to one shared `ImportCounters`. Each file is read event by event through the
 * simulator adapter into a sector processor, and the resulting validated-lap count, or failure,
 * goes into the counters that the final summary line prints.
 */
#include "app/import_bests/import_bests_command.h"

#include <fmt/format.h>

#include "analysis/bests/bests_files.h"
#include "analysis/sectors/sector_processor.h"
#include "app/console_text.h"
#include "app/file_names.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "recording/ibt/ibt_reader.h"
#include "sim/iracing/iracing_adapter.h"

namespace revaz::app {

// Any failure to open, start reading, or read an event gives none, whatever was processed before
// it.
std::optional<uint64_t> import_ibt_file(const std::string& path, const std::string& data_dir) {
  auto file = platform::File::open_read(path);
  if (!file) return std::nullopt;
  auto reader = recording::IbtReader::open(std::move(*file));
  if (!reader) return std::nullopt;
  // A fresh adapter and processor per file keeps one file's state out of the next.
  sim::IracingAdapter adapter;
  analysis::SectorProcessor processor(data_dir);
  bool any_key = false;
  for (;;) {
    auto event = reader->next_event();
    if (!event) return std::nullopt;
    if (!*event) break;
    // Only events the adapter turns into a frame reach the processor.
    if (const sim::SimFrame* frame = adapter.on_event(**event)) {
      any_key = any_key || analysis::gives_bests_key(*frame);
      processor.update(*frame);
    }
  }
  // Laps that could not be stored under any key did not reach the store: the file failed.
  if (processor.bests_failures() > 0 || (!any_key && processor.validated_laps() > 0)) return std::nullopt;
  return processor.validated_laps();
}

platform::Expected<void, platform::IoError> import_folder(const std::string& folder, const std::string& data_dir,
                                                          ImportCounters& counters) {
  auto entries = platform::list_folder(folder);
  if (!entries) return platform::unexpected(std::move(entries).error());
  for (const platform::FolderEntry& entry : *entries) {
    const std::string path = platform::path_in_folder(folder, entry.name);
    switch (entry.kind) {
      case platform::FolderEntry::Kind::Link: break;
      case platform::FolderEntry::Kind::Folder:
        // A subfolder that cannot be listed ends the whole walk; counts already added stay in
        // `counters`.
        if (auto walked = import_folder(path, data_dir, counters); !walked) return walked;
        break;
      default:
        // Anything that is neither a link nor a folder is imported only if it has an .ibt
        // extension; other files are not counted.
        if (!has_extension(entry.name, "ibt")) break;
        ++counters.files;
        if (const std::optional<uint64_t> laps = import_ibt_file(path, data_dir)) {
          counters.valid_laps += *laps;
          if (*laps == 0) ++counters.files_without_laps;
        } else {
          ++counters.errors;
        }
    }
  }
  return {};
}

AppResult run_import_bests(const std::string& folder, const std::optional<std::string>& data_dir) {
  // An explicit data folder takes precedence over the default one.
  const std::optional<std::string> data = data_dir ? data_dir : analysis::bests_data_dir();
  if (!data) return platform::unexpected(AppError("No se encontr\u00f3 el directorio de datos; us\u00e1 --data-dir."));
  ImportCounters counters;
  if (auto walked = import_folder(folder, *data, counters); !walked) {
    return platform::unexpected(AppError(fmt::format("No se pudo recorrer la carpeta de telemetr\u00eda ({}).",
                                                     platform::io_error_kind_name(walked.error().kind()))));
  }
  print_out(fmt::format("Importaci\u00f3n local: {} archivos, {} vueltas v\u00e1lidas, {} archivos sin vueltas completas, {} "
                        "errores.\n",
                        counters.files, counters.valid_laps, counters.files_without_laps, counters.errors));
  // The summary is printed first, so a run with errors still reports its totals before failing.
  if (counters.errors > 0) {
    return platform::unexpected(AppError("La importaci\u00f3n termin\u00f3 con errores; los mejores guardados se conservan."));
  }
  return {};
}

}  // namespace revaz::app
