// The Layout record: the simulator's 112-byte telemetry header followed by one 144-byte variable
// descriptor per variable, describing the samples of the chunks that follow it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "recording/record_error.h"
#include "sdk/layout.h"
#include "sdk/var_header.h"

namespace revaz::recording {

// The bounds a reader accepts: a sample of 1 byte to 1 MiB, at most 8192 variables, every
// variable inside the sample. The first violation as InvalidFormat: "unrealistic bufLen {}",
// "unrealistic numVars {}" or "variable #{} lies outside the frame buffer".
RecordResult<void> check_layout_bounds(uint64_t buf_len, const std::vector<sdk::VarHeader>& vars);

// The payload of a layout; a layout outside the bounds above is refused, since no reader could
// read the recording back.
RecordResult<std::vector<uint8_t>> encode_layout_record(const sdk::Layout& layout);

// Decodes a Layout payload. Header and descriptor failures are Sdk errors; the bounds are checked
// as above.
RecordResult<sdk::SharedLayout> parse_layout_record(std::span<const uint8_t> payload);

}  // namespace revaz::recording
