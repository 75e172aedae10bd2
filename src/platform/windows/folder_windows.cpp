/*
 * Folder operations over the wide Win32 API: recursive creation, joining paths, checking existence
 * and type, reading modification times and listing entries. Every path is converted from UTF-8
 * before it reaches the system, and file times come back as nanoseconds since 1970 through
 * file_time_to_unix_ns.
 */
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/folder.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

namespace {

// False when the path is missing or cannot be queried, as well as when it is a file.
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
  // Example: for C:\a\b with C:\a missing, the first call fails with ERROR_PATH_NOT_FOUND, the
  // recursion creates C:\a, and C:\a\b is then tried again; parent != path ends the recursion at a
  // root, whose parent is itself.
  if (error == ERROR_PATH_NOT_FOUND && !parent.empty() && parent != path) {
    if (auto made = create_all(parent); !made) return made;
    if (CreateDirectoryW(path.c_str(), nullptr)) return {};
    error = GetLastError();
  }
  // Already there (also a drive's root, which refuses to be created): fine when it is a folder.
  if (is_folder(path)) return {};
  return unexpected(IoError::from_os(static_cast<int>(error)));
}

// 100 ns intervals since 1601-01-01 as nanoseconds since 1970.
int64_t file_time_to_unix_ns(uint64_t ticks) {
  // Example: ticks of 116444736000000000 give 0, and 10,000,000 ticks more give 1,000,000,000 ns,
  // one second.
  return (static_cast<int64_t>(ticks) - 116444736000000000LL) * 100;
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

const std::string_view kPathSeparators = "/\\";

bool is_directory(const std::string& path) { return is_folder(std::filesystem::path(utf8_to_wide(path))); }

// True for anything that has attributes, files and folders alike.
bool path_exists(const std::string& path) {
  return GetFileAttributesW(utf8_to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<int64_t> modified_unix_ns(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(utf8_to_wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return file_time_to_unix_ns((uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime);
}

Expected<std::vector<FolderEntry>, IoError> list_folder(const std::string& path) {
  std::wstring pattern = utf8_to_wide(path);
  // Builds the pattern "folder\*", which matches every entry.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return unexpected(IoError::last_os_error());
  std::vector<FolderEntry> entries;
  for (;;) {
    const std::wstring_view name(data.cFileName);
    if (name != L"." && name != L"..") {
      FolderEntry e;
      e.name = wide_to_utf8(name);
      const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      // Tested before the directory bit, so a link to a folder is reported as Link; only
      // name-surrogate reparse tags count as links.
      if (reparse && IsReparseTagNameSurrogate(data.dwReserved0)) {
        e.kind = FolderEntry::Kind::Link;
      } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        e.kind = FolderEntry::Kind::Folder;
      } else {
        e.kind = FolderEntry::Kind::File;
      }
      const uint64_t ticks =
          (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
      e.last_write_unix_ns = file_time_to_unix_ns(ticks);
      entries.push_back(std::move(e));
    }
    // The search handle is closed on both exits; running out of entries ends the list, and any
    // other error discards it.
    if (!FindNextFileW(find, &data)) {
      const DWORD error = GetLastError();
      FindClose(find);
      if (error == ERROR_NO_MORE_FILES) return entries;
      return unexpected(IoError::from_os(static_cast<int>(error)));
    }
  }
}

}  // namespace revaz::platform
