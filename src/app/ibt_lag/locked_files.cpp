/*
 * Tells whether an error chain comes from another process holding a file without sharing it, and
 * splits pending locked files into those that open again and those still failing.
 */
#include "app/ibt_lag/locked_files.h"

namespace revaz::app {

bool is_sharing_violation(const std::vector<ErrorLink>& chain) {
  for (const ErrorLink& link : chain) {
    // One matching link is enough; a recording error matches only when its kind is Io.
    if (const auto* io = std::get_if<platform::IoError>(&link); io && io->code == kSharingViolation) return true;
    if (const auto* record = std::get_if<recording::RecordError>(&link);
        record && record->kind == recording::RecordError::Kind::Io && record->io.code == kSharingViolation) {
      return true;
    }
  }
  return false;
}

PartitionedFiles partition_locked_files(std::vector<PendingLockedFile>& pending, const FileOpener& open) {
  PartitionedFiles out;
  for (PendingLockedFile& entry : pending) {
    auto file = open(entry.path);
    if (file) {
      file->close();
      out.released.push_back(std::move(entry));
    } else {
      out.locked.push_back(std::move(entry));
    }
  }
  // `pending` ends up empty; entries that are still locked come back only through `out.locked`.
  pending.clear();
  return out;
}

}  // namespace revaz::app
