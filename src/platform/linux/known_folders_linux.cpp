#include "platform/known_folders.h"

namespace revaz::platform {

// Linux has no known-folder registry; callers fall back to the profile's Documents folder.
std::optional<std::string> known_documents_folder() { return std::nullopt; }

}  // namespace revaz::platform
