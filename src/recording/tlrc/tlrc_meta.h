// Meta: the description stored as the first record of every recording, as one JSON object.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "recording/record_error.h"

namespace revaz::recording {

struct Meta {
  std::string recorder;     // the writing program and its version, e.g. "re-vaz 0.20.0"
  int64_t createdUnix = 0;  // whole seconds since 1970-01-01 00:00 UTC
  std::string sim;          // "iracing"
  std::string source;       // "live" or "replay"
  int32_t tickRate = 0;     // simulation ticks per second of the recorded layout
  uint32_t sampleHz = 0;    // the sampling rate the recorder was asked for

  bool operator==(const Meta&) const = default;
};

// Compact JSON with the keys recorder, createdUnix, sim, source, tickRate, sampleHz in that
// order. A text that is not UTF-8 cannot be written as JSON: InvalidFormat with the reason.
RecordResult<std::string> encode_meta(const Meta& meta);

// Reads a Meta payload strictly: every key exactly once (others ignored, any order), values of
// the right type and range, only blanks after the value; an array of the six values in key order
// is accepted too. Failures: InvalidFormat "meta: " followed by the JSON reader's message.
RecordResult<Meta> parse_meta(std::span<const uint8_t> payload);

}  // namespace revaz::recording
