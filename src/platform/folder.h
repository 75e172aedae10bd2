// Folders on disk, by UTF-8 path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "platform/io_error.h"

namespace revaz::platform {

// Creates the folder and every missing parent; a folder that already exists is fine, a file in
// its place is not.
Expected<void, IoError> create_folders(const std::string& path);

// The path of a file inside a folder given as the user typed it: the folder, the system's
// separator unless the folder already ends in one (or is empty), then the name.
std::string path_in_folder(const std::string& folder, const std::string& name);

// Whether the path names an existing folder (a path that cannot be examined is not one).
bool is_directory(const std::string& path);

// The characters that end a folder's name in a path on this system.
extern const std::string_view kPathSeparators;

// Two paths equal component by component: a trailing or doubled separator makes no difference,
// letter case does.
bool same_path(const std::string& a, const std::string& b);

// Whether the path names something whose metadata can be read (a file or a folder).
bool path_exists(const std::string& path);

// The last modification time of a file or folder, nanoseconds since 1970 (UTC); none when its
// metadata cannot be read.
std::optional<int64_t> modified_unix_ns(const std::string& path);

// One entry of a folder listing. A symbolic link or junction (on Windows a reparse point whose
// tag is a name surrogate) is a Link whatever it points to.
struct FolderEntry {
  enum class Kind : uint8_t { File, Folder, Link, Other };
  std::string name;  // the last path component, UTF-8
  Kind kind = Kind::Other;
  int64_t last_write_unix_ns = 0;  // last modification, nanoseconds since 1970 (UTC)
};

// The folder's entries in the order the system lists them ("." and ".." left out). A folder that
// cannot be listed, or an entry that cannot be examined, is an error.
Expected<std::vector<FolderEntry>, IoError> list_folder(const std::string& path);

}  // namespace revaz::platform
