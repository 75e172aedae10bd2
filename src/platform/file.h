// File: an open file handle with the operations the telemetry readers and writers need.
// Paths are UTF-8 (converted to wide strings on Windows). Every failure keeps the OS code.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/expected.h"
#include "platform/io_error.h"

namespace revaz::platform {

class File {
 public:
  // Opens an existing file for reading while sharing read, write and delete access with other
  // processes (the simulator may still be writing it). Only a regular file opens: a folder, a
  // named pipe or a device is refused at once, never waited on.
  static Expected<File, IoError> open_read(const std::string& path);
  // Creates a new file for writing; never truncates: an existing file fails with an error whose
  // already_exists() is true.
  static Expected<File, IoError> create_new(const std::string& path);
  // Opens for reading and writing, creating the file when missing and never truncating it; other
  // processes keep read, write and delete access. For files used only to be locked.
  static Expected<File, IoError> open_or_create(const std::string& path);

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const;
  void close();
  // Closes the handle and reports a failure to do so: on some file systems a write error shows
  // only when the file is closed. The handle is gone either way.
  Expected<void, IoError> close_checked();

  // Reads up to out.size() bytes at the current position; 0 at the end of the file.
  Expected<size_t, IoError> read(std::span<uint8_t> out);
  // Fills out completely from the current position; hitting the end first fails with
  // "failed to fill whole buffer" (no OS code).
  Expected<void, IoError> read_exact(std::span<uint8_t> out);
  // Reads up to out.size() bytes at an absolute offset, without moving the current position.
  Expected<size_t, IoError> read_at(uint64_t offset, std::span<uint8_t> out);
  // Fills out from the bytes at an absolute offset on, without moving the current position; the
  // file ending first fails as read_exact does. A failure part-way leaves nothing behind that
  // could shift the bytes of a retry.
  Expected<void, IoError> read_exact_at(uint64_t offset, std::span<uint8_t> out);
  // Writes every byte at the current position.
  Expected<void, IoError> write_all(std::span<const uint8_t> data);
  // Moves the current position to an absolute offset.
  Expected<void, IoError> seek(uint64_t offset);
  // The file's current size, asked of the open handle (it may grow while open).
  Expected<uint64_t, IoError> size() const;
  // Flushes the file's data to the storage device.
  Expected<void, IoError> sync();
  // Locks the whole file exclusively, without waiting: a lock held elsewhere (by another process,
  // or by another open of the same file in this process) fails at once with an error of kind
  // WouldBlock. Closing the file releases the lock.
  Expected<void, IoError> try_lock_exclusive();

 private:
  explicit File(intptr_t handle) : handle_(handle) {}
  static constexpr intptr_t kInvalid = -1;
  intptr_t handle_ = kInvalid;  // a file descriptor, or a Windows HANDLE
};

// The error read_exact reports when the file ends first.
IoError unexpected_eof();

// The error open_read reports for something that is not a regular file (a pipe, a device).
IoError not_a_regular_file();

// Renames a file, replacing the target when it exists.
Expected<void, IoError> rename_replacing(const std::string& from, const std::string& to);

// Deletes a file (not a folder).
Expected<void, IoError> remove_file(const std::string& path);

}  // namespace revaz::platform
