// File names as the commands look at them: the extension is the text after the last dot of the
// last path component ("/" or "\" ends a folder), and a name that only begins with a dot has
// none. Extensions are compared with ASCII case folding.
#pragma once

#include <string>
#include <string_view>

namespace revaz::app {

// The last path component.
std::string_view file_name_of(std::string_view path);

// The extension without its dot; empty when there is none.
std::string_view extension_of(std::string_view path);

// The extension equals `lower_extension` ignoring ASCII case.
bool has_extension(std::string_view path, std::string_view lower_extension);

// The path with its extension replaced (or, without one, added): same folder, same stem.
std::string with_extension(std::string_view path, std::string_view extension);

}  // namespace revaz::app
