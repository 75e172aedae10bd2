/*
 * Splits paths into their last component and extension by searching the text for the last slash or
 * backslash and the last dot, without touching the file system. Results are views into the given
 * path, except with_extension, which builds a new string.
 */
#include "app/file_names.h"

#include "platform/ascii_case.h"

namespace revaz::app {

namespace {

// Where the last path component starts.
size_t name_start(std::string_view path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

// Position of the dot that starts the extension, or npos.
size_t extension_dot(std::string_view path) {
  const size_t start = name_start(path);
  const size_t dot = path.rfind('.');
  // A dot before the name start lies in a folder name ("a.b/c"), and a dot at the name start
  // begins a hidden-style name; "x/.cfg" gives start 2 and dot 2, so it has no extension.
  if (dot == std::string_view::npos || dot <= start) return std::string_view::npos;
  return dot;
}

}  // namespace

std::string_view file_name_of(std::string_view path) { return path.substr(name_start(path)); }

std::string_view extension_of(std::string_view path) {
  const size_t dot = extension_dot(path);
  return dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
}

bool has_extension(std::string_view path, std::string_view lower_extension) {
  const size_t dot = extension_dot(path);
  return dot != std::string_view::npos && platform::equals_ignoring_ascii_case(path.substr(dot + 1), lower_extension);
}

std::string with_extension(std::string_view path, std::string_view extension) {
  const size_t dot = extension_dot(path);
  // Without an extension the whole path is kept, so "run" becomes "run.ibt".
  std::string out(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
  out += '.';
  out += extension;
  return out;
}

}  // namespace revaz::app
