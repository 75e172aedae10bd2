// The language of the analysis report and of the analyze command's messages.
#pragma once

#include <cstdint>

namespace revaz::app {

// The value is the index of each localized text's variant.
enum class Lang : uint8_t { Es = 0, En = 1, PtBr = 2 };

}  // namespace revaz::app
