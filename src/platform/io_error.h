// IoError: a failed input/output operation. Keeps the operating system's error code (errno on
// Linux, GetLastError on Windows) so callers can tell "not found" or "already exists" apart.
// Shown as "{message} (os error {code})", or the message alone when there is no OS code (for
// example a compression library's message).
#pragma once

#include <cstdint>
#include <string>

namespace revaz::platform {

// What kind of failure an error is, independently of the system that reported it.
enum class IoErrorKind : uint8_t {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  WouldBlock,
  InvalidInput,
  InvalidData,
  StorageFull,
  Interrupted,
  UnexpectedEof,
  Other,
};

// The kind as one CamelCase word ("NotFound").
const char* io_error_kind_name(IoErrorKind kind);

struct IoError {
  int code = 0;          // OS error code; 0 when the error did not come from the OS
  std::string message;   // the system's text for the code, or the error's own message

  std::string text() const;

  bool not_found() const;       // the file or folder does not exist
  bool already_exists() const;  // a create-new met an existing file
  // The kind of an OS error; Other for an error that did not come from the OS.
  IoErrorKind kind() const;

  // The error for an OS code, with the system's message for it.
  static IoError from_os(int code);
  // The calling thread's last OS error (errno, or GetLastError on Windows).
  static IoError last_os_error();
  // An error that did not come from the OS.
  static IoError other(std::string message) { return IoError{0, std::move(message)}; }
};

}  // namespace revaz::platform
