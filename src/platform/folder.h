// Folders on disk, by UTF-8 path.
#pragma once

#include <string>

#include "platform/expected.h"
#include "platform/io_error.h"

namespace revaz::platform {

// Creates the folder and every missing parent; a folder that already exists is fine, a file in
// its place is not.
Expected<void, IoError> create_folders(const std::string& path);

// The path of a file inside a folder given as the user typed it: the folder, the system's
// separator unless the folder already ends in one (or is empty), then the name.
std::string path_in_folder(const std::string& folder, const std::string& name);

}  // namespace revaz::platform
