#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/known_folders.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

std::optional<std::string> known_documents_folder() {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path);
  std::optional<std::string> folder;
  if (SUCCEEDED(result) && path != nullptr && path[0] != L'\0') folder = wide_to_utf8(path);
  // The buffer is the caller's to free, whatever the call returned.
  CoTaskMemFree(path);
  return folder;
}

}  // namespace revaz::platform
