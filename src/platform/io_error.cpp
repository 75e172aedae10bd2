/*
 * Formats IoError for display, tests for its common kinds, and names each IoErrorKind.
 */
#include "platform/io_error.h"

namespace revaz::platform {

std::string IoError::text() const {
  if (code == 0) return message;
  // For code 2 this gives the message followed by " (os error 2)".
  return message + " (os error " + std::to_string(code) + ")";
}

bool IoError::not_found() const { return kind() == IoErrorKind::NotFound; }
bool IoError::already_exists() const { return kind() == IoErrorKind::AlreadyExists; }

const char* io_error_kind_name(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::NotFound: return "NotFound";
    case IoErrorKind::PermissionDenied: return "PermissionDenied";
    case IoErrorKind::AlreadyExists: return "AlreadyExists";
    case IoErrorKind::WouldBlock: return "WouldBlock";
    case IoErrorKind::InvalidInput: return "InvalidInput";
    case IoErrorKind::InvalidData: return "InvalidData";
    case IoErrorKind::StorageFull: return "StorageFull";
    case IoErrorKind::Interrupted: return "Interrupted";
    case IoErrorKind::UnexpectedEof: return "UnexpectedEof";
    case IoErrorKind::Other: return "Other";
  }
  // Reached only for a value outside the enumerators.
  return "Other";
}

}  // namespace revaz::platform
