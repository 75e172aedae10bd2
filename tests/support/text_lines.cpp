/*
 * Splits program output into lines and counts needle occurrences, so tests can check text output.
 */
#include "support/text_lines.h"

#include <sstream>

namespace revaz::test {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  // Each search resumes past the whole match, so "aa" in "aaa" counts once.
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace revaz::test
