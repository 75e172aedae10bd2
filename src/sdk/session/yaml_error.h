// A failure of the YAML reader: its message and, when known, the byte where the text went wrong.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace revaz::sdk {

struct YamlError {
  std::string message;
  std::optional<size_t> byte_offset;  // into the text that was read

  // The message followed, when the place is known, by " at line L column C, near "..."": the
  // line and the column (in characters) count from 1, and the excerpt is the text up to 64 bytes
  // before and after the place, escaped.
  std::string render(std::string_view text) const;
};

// A text from the input quoted for a message: escaped, and cut after 64 bytes (marked "...") so a
// hostile megabyte-long key or scalar does not make a megabyte-long message.
std::string quote_for_message(std::string_view text);

}  // namespace revaz::sdk
