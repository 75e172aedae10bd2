/*
 * Compares paths as a root flag plus their non-empty components, so "/a//b/" and "/a/b" both
 * become rooted {a, b}.
 */
#include "platform/folder.h"

#include <algorithm>
#include <utility>

namespace revaz::platform {

namespace {

// A path as its root mark and its non-empty components.
std::pair<bool, std::vector<std::string_view>> path_parts(std::string_view path) {
  std::vector<std::string_view> parts;
  const bool rooted = !path.empty() && kPathSeparators.find(path.front()) != std::string_view::npos;
  size_t at = 0;
  // Using <= lets the last component after the final separator be taken; at = end + 1 then steps
  // past the end.
  while (at <= path.size()) {
    const size_t end = std::min(path.find_first_of(kPathSeparators, at), path.size());
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return {rooted, parts};
}

}  // namespace

// The pairs compare bytes exactly, so letter case matters.
bool same_path(const std::string& a, const std::string& b) { return path_parts(a) == path_parts(b); }

}  // namespace revaz::platform
