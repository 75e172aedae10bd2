// The user's Documents folder as the system knows it (on Windows the known folder, which may be
// under OneDrive or have a localised name). None where the system has no such notion or the
// query fails.
#pragma once

#include <optional>
#include <string>

namespace revaz::platform {

std::optional<std::string> known_documents_folder();

}  // namespace revaz::platform
