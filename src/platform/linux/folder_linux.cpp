#include <dirent.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/folder.h"

namespace revaz::platform {

namespace {

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder, first its parents when they are missing. Each failure keeps the system's
// own error: a file in the folder's place reads "File exists", not something the library made up.
Expected<void, IoError> create_all(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  int error = errno;
  const std::string parent = std::filesystem::path(path).parent_path().string();
  if (error == ENOENT && !parent.empty() && parent != path) {
    if (auto made = create_all(parent); !made) return made;
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    error = errno;
  }
  // Already there, or made meanwhile by someone else: fine when it is a folder.
  if (is_folder(path)) return {};
  return unexpected(IoError::from_os(error));
}

}  // namespace

Expected<void, IoError> create_folders(const std::string& path) { return create_all(path); }

std::string path_in_folder(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

const std::string_view kPathSeparators = "/";

bool is_directory(const std::string& path) { return is_folder(path); }

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::optional<int64_t> modified_unix_ns(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

Expected<std::vector<FolderEntry>, IoError> list_folder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return unexpected(IoError::last_os_error());
  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      const int error = errno;
      ::closedir(dir);
      if (error != 0) return unexpected(IoError::from_os(error));
      return entries;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      // Removed after the folder named it (the simulator deletes and renames its files while
      // they are being watched): it is no longer an entry, and the rest of the listing stands.
      if (error == ENOENT) continue;
      ::closedir(dir);
      return unexpected(IoError::from_os(error));
    }
    FolderEntry e;
    e.name = name;
    if (S_ISLNK(info.st_mode)) {
      e.kind = FolderEntry::Kind::Link;
    } else if (S_ISDIR(info.st_mode)) {
      e.kind = FolderEntry::Kind::Folder;
    } else if (S_ISREG(info.st_mode)) {
      e.kind = FolderEntry::Kind::File;
    }
    e.last_write_unix_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    entries.push_back(std::move(e));
  }
}

}  // namespace revaz::platform
