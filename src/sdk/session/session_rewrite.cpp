/*
 * Puts the values of known text keys in single quotes, line by line, before YAML parsing.
 * quote_session_strings splits the input on LF, drops a CR just before each LF, and hands each
 * line to rewrite_line. rewrite_line matches the key against kSessionStringKeys and either copies
 * the line or rebuilds it with the quoted value.
 */
#include "sdk/session/session_rewrite.h"

#include <algorithm>

#include "sdk/session/white_space.h"

namespace revaz::sdk {

namespace {

bool is_string_key(std::string_view key) {
  return std::find(kSessionStringKeys.begin(), kSessionStringKeys.end(), key) != kSessionStringKeys.end();
}

bool is_quoted(std::string_view value) {
  return value.size() >= 2 && ((value.front() == '\'' && value.back() == '\'') ||
                               (value.front() == '"' && value.back() == '"'));
}

// Appends the content of one line, rewritten when its key is a text key.
void rewrite_line(std::string_view content, std::string& out) {
  // Only '-' and ' ' are skipped before the key, so a tab-indented line is copied unchanged.
  const size_t key_begin = content.find_first_not_of("- ");
  if (key_begin == std::string_view::npos) {
    out.append(content);
    return;
  }
  const size_t colon = content.find(':', key_begin);
  // The key runs up to the first colon, so "TeamName :" with a blank before the colon does not
  // match.
  if (colon == std::string_view::npos || !is_string_key(content.substr(key_begin, colon - key_begin))) {
    out.append(content);
    return;
  }
  const std::string_view value = trim_white_space(content.substr(colon + 1));
  if (is_quoted(value)) {
    out.append(content);
    return;
  }
  // Example: "  - UserName: O'Neil " becomes "  - UserName: 'O''Neil'", and "TrackCity:" becomes
  // "TrackCity: ''".
  out.append(content.substr(0, colon));  // the prefix and the key, as they stood
  out.append(": '");
  std::string escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    escaped += c;
    if (c == '\'') escaped += '\'';
  }
  out.append(escaped);
  out += '\'';
}

}  // namespace

std::string quote_session_strings(std::string_view text) {
  std::string out;
  // Room for one extra byte per 16 for added quotes and doubling; the string still grows if more
  // is needed.
  out.reserve(text.size() + text.size() / 16);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lf = text.find('\n', pos);
    const bool has_lf = lf != std::string_view::npos;
    std::string_view content = text.substr(pos, (has_lf ? lf : text.size()) - pos);
    // CR LF becomes LF; a CR ending a last line that has no LF is kept.
    if (has_lf && !content.empty() && content.back() == '\r') content.remove_suffix(1);
    rewrite_line(content, out);
    if (has_lf) out += '\n';
    pos = has_lf ? lf + 1 : text.size();
  }
  return out;
}

}  // namespace revaz::sdk
