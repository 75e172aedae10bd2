// The bests file format: one Bests record as a compact JSON object with its keys in a fixed
// order. Every number is written as the shortest text that reads back to the same single- or
// double-precision value, so a record survives any number of saves bit for bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "analysis/bests/bests_record.h"

namespace revaz::analysis {

std::string write_bests_json(const Bests& bests);

// Strict: every key of each object exactly once, no unknown key, the right JSON type for each
// value, `version` a JSON integer 0 to 255, nothing after the object but white space. Each record
// may also be an array of its fields in declaration order. None on any failure; the record is not
// validated here.
std::optional<Bests> read_bests_json(std::span<const uint8_t> text);

// Numbers as the writer writes them: fixed notation from 1e-5 up to below 1e16 (a whole number
// keeps ".0"), exponent notation outside ("1e16", "1.5e-7"), "null" for a value that is not finite.
void append_json_number(std::string& out, float value);
void append_json_number(std::string& out, double value);

}  // namespace revaz::analysis
