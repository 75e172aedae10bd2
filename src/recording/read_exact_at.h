// Positional exact reads: they never move the file's position, so a read that fails part-way
// leaves nothing behind that could shift the bytes of a later retry.
#pragma once

#include <cstdint>
#include <span>

#include "platform/expected.h"
#include "platform/file.h"
#include "platform/io_error.h"

namespace revaz::recording {

// Fills out from the file's bytes at offset on; the file ending first fails with
// platform::unexpected_eof().
platform::Expected<void, platform::IoError> read_exact_at(platform::File& file, uint64_t offset,
                                                          std::span<uint8_t> out);

}  // namespace revaz::recording
