// LockFile: a file used only to be locked, so that one writer at a time may replace the file it
// guards. Locking is exclusive and never waits: a lock held elsewhere, by another process or by
// another open of the same file in this process, is reported at once. Closing the file releases
// the lock.
#pragma once

#include <cstdint>
#include <string>

#include "platform/expected.h"
#include "platform/io_error.h"

namespace revaz::platform {

class LockFile {
 public:
  // Opens the file for reading and writing, creating it when missing and never truncating it;
  // other processes keep read, write and delete access.
  static Expected<LockFile, IoError> open(const std::string& path);

  enum class LockFailure : uint8_t {
    WouldBlock,  // someone else holds the lock
    Io,          // the lock call failed for another reason
  };
  struct LockError {
    LockFailure failure;
    IoError cause;
  };
  // Locks the whole file exclusively, without waiting.
  Expected<void, LockError> try_lock();

  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();

  void close();

 private:
  explicit LockFile(intptr_t handle) : handle_(handle) {}
  static constexpr intptr_t kInvalid = -1;
  intptr_t handle_ = kInvalid;
};

// Renames a file, replacing the target when it exists.
Expected<void, IoError> rename_replacing(const std::string& from, const std::string& to);

}  // namespace revaz::platform
