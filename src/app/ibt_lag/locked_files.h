// Files the simulator keeps locked while it writes them: telling a lock apart from other errors,
// and finding out when a locked file can be opened again.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/expected.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "recording/record_error.h"

namespace revaz::app {

// ERROR_SHARING_VIOLATION: another process opened the file without sharing it.
inline constexpr int kSharingViolation = 32;

// One link of an error chain: an I/O error, a recording error, or a context text.
using ErrorLink = std::variant<platform::IoError, recording::RecordError, std::string>;

// True when a link of the chain is an I/O error with the system code of a sharing violation, or
// a recording error of kind Io around one. Errors without a system code never match.
bool is_sharing_violation(const std::vector<ErrorLink>& chain);

struct PendingLockedFile {
  std::string path;
  std::chrono::steady_clock::time_point first_seen;
};

using FileOpener = std::function<platform::Expected<platform::File, platform::IoError>(const std::string&)>;

struct PartitionedFiles {
  std::vector<PendingLockedFile> released;  // can be opened again
  std::vector<PendingLockedFile> locked;    // still cannot, for whatever reason
};

// Takes every entry out of `pending`, in order; a file that opens is closed at once.
PartitionedFiles partition_locked_files(std::vector<PendingLockedFile>& pending, const FileOpener& open);

}  // namespace revaz::app
