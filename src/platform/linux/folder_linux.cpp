#include <filesystem>
#include <system_error>

#include "platform/folder.h"

namespace revaz::platform {

Expected<void, IoError> create_folders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // The library reports errno values here.
  if (error) return unexpected(IoError::from_os(error.value()));
  return {};
}

std::string path_in_folder(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace revaz::platform
