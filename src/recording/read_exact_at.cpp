/*
 * Loops over positional reads until the span is filled, so the file's position never moves.
 */
#include "recording/read_exact_at.h"

namespace revaz::recording {

platform::Expected<void, platform::IoError> read_exact_at(platform::File& file, uint64_t offset,
                                                          std::span<uint8_t> out) {
  while (!out.empty()) {
    auto n = file.read_at(offset, out);
    if (!n) return platform::unexpected(std::move(n).error());
    // A zero-byte read means the file ended before the span was filled; without this check the
    // loop would never end.
    if (*n == 0) return platform::unexpected(platform::unexpected_eof());
    offset += *n;
    out = out.subspan(*n);
  }
  return {};
}

}  // namespace revaz::recording
