#include <windows.h>

#include <filesystem>

#include "platform/folder.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

namespace {

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates the folder, first its parents when they are missing; each failure keeps the system's
// own error code.
Expected<void, IoError> create_all(const std::filesystem::path& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return {};
  DWORD error = GetLastError();
  const std::filesystem::path parent = path.parent_path();
  if (error == ERROR_PATH_NOT_FOUND && !parent.empty() && parent != path) {
    if (auto made = create_all(parent); !made) return made;
    if (CreateDirectoryW(path.c_str(), nullptr)) return {};
    error = GetLastError();
  }
  // Already there (also a drive's root, which refuses to be created): fine when it is a folder.
  if (is_folder(path)) return {};
  return unexpected(IoError::from_os(static_cast<int>(error)));
}

}  // namespace

Expected<void, IoError> create_folders(const std::string& path) {
  return create_all(std::filesystem::path(utf8_to_wide(path)));
}

std::string path_in_folder(const std::string& folder, const std::string& name) {
  std::string path = folder;
  // "C:" names the current folder of drive C: "C:x" is a file there.
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
  path += name;
  return path;
}

}  // namespace revaz::platform
