/*
 * Builds the text printed on standard error for a failed command from an AppError's message and
 * causes, indenting every continuation line so that a cause spanning several lines stays under its
 * own first line.
 */
#include "app/error_report.h"

#include <fmt/format.h>

#include <string_view>

namespace revaz::app {

namespace {

// Appends text, starting every line after the first with the indent.
void append_indented(std::string& out, std::string_view text, std::string_view indent) {
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
}

}  // namespace

std::string error_report(const AppError& error) {
  std::string out = "Error: ";
  out += error.message();
  const auto& causes = error.causes();
  if (!causes.empty()) {
    out += "\n\nCaused by:";
    if (causes.size() == 1) {
      out += "\n    ";
      append_indented(out, causes.front(), "    ");
    } else {
      for (size_t i = 0; i < causes.size(); ++i) {
        // The index is right-aligned in five characters and followed by ": ", which makes seven
        // columns and matches the seven-space continuation indent; cause 0 starts as "    0: ".
        out += fmt::format("\n{:>5}: ", i);
        append_indented(out, causes[i], "       ");
      }
    }
  }
  out += '\n';
  return out;
}

}  // namespace revaz::app
