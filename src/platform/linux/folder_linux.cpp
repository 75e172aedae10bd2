#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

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

}  // namespace revaz::platform
