/*
 * Exercises the platform file layer on real files in a temporary folder: lock files that are
 * opened without truncation, exclusive locks, replacing renames, checked closing and removal,
 * environment variables, the process id, and how failures map to IoErrorKind and its names. Each
 * check inspects the disk through std::filesystem or the test helpers as well as the returned
 * value. Failures come back as values whose error() carries a kind and a text, and that text is
 * streamed into the assertion messages.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "platform/environment.h"
#include "platform/io_error.h"
#include "support/environment_variables.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace revaz::platform {
namespace {

using test::fs_path;
using test::read_text;

// Reinterprets the string's characters as bytes so text fixtures can go through the byte-span
// write_file helper.
void write_text(const std::string& path, const std::string& text) {
  test::write_file(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

TEST(LockFile, OpenCreatesAMissingFileAndNeverTruncates) {
  test::TempDir dir;
  const std::string fresh = dir.file("fresh.lock");
  {
    // The inner scope closes the handle before the size check, so neither the handle nor the lock
    // exists when the file is inspected.
    auto lock = File::open_or_create(fresh);
    ASSERT_TRUE(lock) << lock.error().text();
    EXPECT_TRUE(lock->try_lock_exclusive());
  }
  EXPECT_TRUE(std::filesystem::exists(fs_path(fresh)));
  // Size 0 shows that the open created the file and wrote nothing to it.
  EXPECT_EQ(std::filesystem::file_size(fs_path(fresh)), 0u);

  const std::string used = dir.file("used.lock");
  write_text(used, "bytes someone left here");
  {
    auto lock = File::open_or_create(used);
    ASSERT_TRUE(lock) << lock.error().text();
    EXPECT_TRUE(lock->try_lock_exclusive());
  }
  // The text survives the open and the lock unchanged, so open_or_create must not truncate an
  // existing file.
  EXPECT_EQ(read_text(used), "bytes someone left here");

  // A missing parent folder is not created for the lock file, and the open fails with NotFound.
  auto missing_folder = File::open_or_create(dir.file("no-such-folder/x.lock"));
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().kind(), IoErrorKind::NotFound) << missing_folder.error().text();
}

// Two savers of one process each open the lock file themselves: the second open must see the
// first one's lock, as another process would, until the holder's handle is closed.
TEST(LockFile, AnotherOpenInThisProcessWouldBlockUntilTheHolderCloses) {
  test::TempDir dir;
  const std::string path = dir.file("k.lock");
  auto first = File::open_or_create(path);
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_TRUE(first->try_lock_exclusive());

  auto second = File::open_or_create(path);
  ASSERT_TRUE(second) << second.error().text();
  // try_lock_exclusive does not wait: on a held lock it returns WouldBlock at once, even though
  // the holder is a handle of this same process.
  auto refused = second->try_lock_exclusive();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), IoErrorKind::WouldBlock) << refused.error().text();

  // Moving the holder keeps the lock held.
  File holder = std::move(*first);
  // Closing the moved-from File must not touch the lock, which now belongs to holder.
  first->close();
  EXPECT_FALSE(second->try_lock_exclusive());

  // Another lock file is not affected.
  auto other = File::open_or_create(dir.file("other.lock"));
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->try_lock_exclusive());

  // Once the holder closes, the refused handle can take the lock on a later try without being
  // reopened.
  holder.close();
  auto taken = second->try_lock_exclusive();
  EXPECT_TRUE(taken) << taken.error().text();

  {
    auto third = File::open_or_create(path);
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->try_lock_exclusive());
    // Assigning a new File over second destroys the handle that held the lock, so third can take
    // it.
    second = File::open_or_create(path);  // assigning over the holder releases its lock
    ASSERT_TRUE(second);
    EXPECT_TRUE(third->try_lock_exclusive());
  }
  // The end of the scope destroys third, which frees the lock for the handle now in second.
  EXPECT_TRUE(second->try_lock_exclusive()) << "the destroyed holder released the lock";
}

TEST(LockFile, RenameReplacing) {
  struct Case {
    const char* what;
    bool source;
    bool target;
    std::optional<IoErrorKind> error;
  };
  const Case cases[] = {
      {"over an existing target", true, true, std::nullopt},
      {"to a new name", true, false, std::nullopt},
      {"missing source", false, true, IoErrorKind::NotFound},
      {"missing source and target", false, false, IoErrorKind::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string from = dir.file("H.1.0.tmp");
    const std::string to = dir.file("H.json");
    if (c.source) write_text(from, "new text");
    // The old target text is longer than the new one, so any old bytes left in the target would
    // show up in the comparison with "new text".
    if (c.target) write_text(to, "old text, longer than the new one");
    auto renamed = rename_replacing(from, to);
    if (c.error) {
      ASSERT_FALSE(renamed);
      EXPECT_EQ(renamed.error().kind(), *c.error) << renamed.error().text();
      // When the rename fails, the target is left as it was: present only if it existed before,
      // and with its old text.
      EXPECT_EQ(std::filesystem::exists(fs_path(to)), c.target);
      if (c.target) {
        EXPECT_EQ(read_text(to), "old text, longer than the new one");
      }
    } else {
      ASSERT_TRUE(renamed) << renamed.error().text();
      EXPECT_FALSE(std::filesystem::exists(fs_path(from)));
      EXPECT_EQ(read_text(to), "new text");
    }
  }
}

TEST(PlatformEnvironment, VariableSetEmptyOrUnset) {
  const std::string name = "REVAZ_TEST_ENVIRONMENT_VALUE";
  struct Case {
    const char* what;
    std::optional<std::string> value;
  };
  // The 1003-byte value checks that a long value is read whole, the non-ASCII value checks that
  // UTF-8 bytes round-trip, and the empty value must come back as an empty string, distinct from
  // nullopt for an unset variable.
  const Case cases[] = {
      {"plain", std::string("C:\\Users\\me\\AppData\\Roaming")},
      {"longer than a first guess of the size", std::string(1000, 'x') + "end"},
      {"non-ASCII", std::string("/home/J\xc3\xbcrgen/\xe6\x97\xa5")},
      {"set but empty", std::string()},
      {"unset", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // set_environment_variable sets the value, or unsets the variable when given nullopt.
    ASSERT_TRUE(test::set_environment_variable(name, c.value));
    EXPECT_EQ(environment_variable(name), c.value);
  }
  // Unsetting at the end leaves the variable absent for whatever runs next in the process.
  ASSERT_TRUE(test::set_environment_variable(name, std::nullopt));
  EXPECT_EQ(environment_variable(name), std::nullopt);
}

TEST(PlatformEnvironment, ProcessIdIsStableAndNotZero) {
  EXPECT_NE(current_process_id(), 0u);
  EXPECT_EQ(current_process_id(), current_process_id());
}

TEST(IoErrorKind, OfFailuresAsTheyHappen) {
  test::TempDir dir;
  const std::string existing = dir.file("there");
  write_text(existing, "x");

  auto missing = File::open_read(dir.file("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), IoErrorKind::NotFound) << missing.error().text();

  // A missing parent folder is reported as NotFound too, not as a kind of its own.
  auto missing_folder = File::open_read(dir.file("missing-folder/file"));
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().kind(), IoErrorKind::NotFound) << missing_folder.error().text();

  // create_new refuses a path that already exists instead of opening it.
  auto again = File::create_new(existing);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), IoErrorKind::AlreadyExists) << again.error().text();

  EXPECT_EQ(IoError::other("zstd: corrupted block").kind(), IoErrorKind::Other);
}

TEST(IoErrorKind, OfSystemCodes) {
  struct Case {
    int code;
    IoErrorKind kind;
  };
#ifdef _WIN32
  // Each platform feeds its native error codes; codes with no dedicated kind, such as a sharing
  // violation, EIO or EISDIR, fall back to Other.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, IoErrorKind::NotFound},
      {ERROR_PATH_NOT_FOUND, IoErrorKind::NotFound},
      {ERROR_ACCESS_DENIED, IoErrorKind::PermissionDenied},
      {ERROR_FILE_EXISTS, IoErrorKind::AlreadyExists},
      {ERROR_ALREADY_EXISTS, IoErrorKind::AlreadyExists},
      {ERROR_LOCK_VIOLATION, IoErrorKind::WouldBlock},
      {ERROR_DISK_FULL, IoErrorKind::StorageFull},
      {ERROR_SHARING_VIOLATION, IoErrorKind::Other},
  };
#else
  const Case cases[] = {
      {ENOENT, IoErrorKind::NotFound},
      {EACCES, IoErrorKind::PermissionDenied},
      {EPERM, IoErrorKind::PermissionDenied},
      {EEXIST, IoErrorKind::AlreadyExists},
      {EWOULDBLOCK, IoErrorKind::WouldBlock},
      {ENOSPC, IoErrorKind::StorageFull},
      {EIO, IoErrorKind::Other},
      {EISDIR, IoErrorKind::Other},
  };
#endif
  for (const Case& c : cases) {
    // The system text goes into the failure message, so a wrong kind shows which message the code
    // produced.
    EXPECT_EQ(IoError::from_os(c.code).kind(), c.kind) << c.code << " " << IoError::from_os(c.code).text();
  }
}

TEST(IoErrorKind, Names) {
  const std::pair<IoErrorKind, const char*> names[] = {
      {IoErrorKind::NotFound, "NotFound"},
      {IoErrorKind::PermissionDenied, "PermissionDenied"},
      {IoErrorKind::AlreadyExists, "AlreadyExists"},
      {IoErrorKind::WouldBlock, "WouldBlock"},
      {IoErrorKind::InvalidInput, "InvalidInput"},
      {IoErrorKind::InvalidData, "InvalidData"},
      {IoErrorKind::StorageFull, "StorageFull"},
      {IoErrorKind::Interrupted, "Interrupted"},
      {IoErrorKind::UnexpectedEof, "UnexpectedEof"},
      {IoErrorKind::Other, "Other"},
  };
  for (const auto& [kind, name] : names) EXPECT_STREQ(io_error_kind_name(kind), name);
}

TEST(FileRemoval, CloseCheckedAndRemoveFile) {
  test::TempDir dir;
  const std::string path = dir.file("written");
  {
    auto file = File::create_new(path);
    ASSERT_TRUE(file) << file.error().text();
    const std::string text = "all of it";
    ASSERT_TRUE(file->write_all({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    // close_checked reports the result of closing instead of dropping it, and afterwards is_open
    // is false.
    auto closed = file->close_checked();
    EXPECT_TRUE(closed) << closed.error().text();
    EXPECT_FALSE(file->is_open());
    EXPECT_TRUE(file->close_checked()) << "closing a closed file is no failure";
  }
  EXPECT_EQ(read_text(path), "all of it");

  auto removed = remove_file(path);
  EXPECT_TRUE(removed) << removed.error().text();
  EXPECT_FALSE(std::filesystem::exists(fs_path(path)));

  // A second removal of the same path fails with NotFound.
  auto again = remove_file(path);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), IoErrorKind::NotFound) << again.error().text();

  // A folder is not a file: it stays.
  std::filesystem::create_directory(dir.path() / "folder");
  auto folder = remove_file(dir.file("folder"));
  EXPECT_FALSE(folder);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder"));
}

}  // namespace
}  // namespace revaz::platform
