// Developer's view of a text: between double quotes, with backslash escapes for quotes,
// backslashes, line breaks, tabs, NUL and other control characters (as \u{hex}).
#pragma once

#include <string>
#include <string_view>

namespace revaz::platform {

std::string debug_quote(std::string_view text);

}  // namespace revaz::platform
