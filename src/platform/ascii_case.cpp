/*
 * Compares texts byte by byte after folding each byte with fold_ascii. One function checks whether
 * two texts are equal, the other searches a text for a lower-case word, and neither allocates.
 */
#include "platform/ascii_case.h"

namespace revaz::platform {

bool equals_ignoring_ascii_case(std::string_view text, std::string_view other) {
  if (text.size() != other.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (fold_ascii(text[i]) != fold_ascii(other[i])) return false;
  }
  return true;
}

bool contains_lower_word(std::string_view text, std::string_view lower_word) {
  if (lower_word.empty()) return true;
  if (lower_word.size() > text.size()) return false;
  for (size_t start = 0; start + lower_word.size() <= text.size(); ++start) {
    size_t i = 0;
    while (i < lower_word.size() && fold_ascii(text[start + i]) == lower_word[i]) ++i;
    if (i == lower_word.size()) return true;
  }
  return false;
}

}  // namespace revaz::platform
