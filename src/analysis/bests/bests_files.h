// The bests store on disk: one JSON file per car, track and configuration, named by a hash of its
// key, in the "bests" folder of the application's data folder. A save takes an exclusive lock on
// a lock file beside the target (failing at once when someone else holds it), merges the stored
// record into the new one, writes a temporary file, forces it to disk and renames it over the
// target, so concurrent savers never lose each other's bests and a reader never sees a
// half-written file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/bests/bests_error.h"
#include "analysis/bests/bests_record.h"
#include "platform/expected.h"

namespace revaz::analysis {

// Stored files are read with this limit; a larger file is not a bests record.
inline constexpr uint64_t kMaxBestsFileBytes = 4u << 20;

// APPDATA\Talvori, else HOME/Library/Application Support/Talvori; none when neither is set. A
// variable that is set but empty counts as unset: joined with the folder names it would make a
// relative path and put the store wherever the program happened to be started.
std::optional<std::string> bests_data_dir();

// 64-bit FNV-1a over each text's byte length (8 bytes little-endian) and bytes, in key order.
uint64_t bests_key_hash(const BestsKey& key);

// D/bests/H.json with H the hash in 16 lowercase hexadecimal digits.
std::string bests_file_path(const std::string& data_dir, const BestsKey& key);

// None when there is no file for the key (or no bests folder).
platform::Expected<std::optional<Bests>, BestsError> load_bests(const std::string& data_dir, const BestsKey& key);

// The record as written: the new one merged with the stored one.
platform::Expected<Bests, BestsError> save_bests(const std::string& data_dir, const Bests& bests);

}  // namespace revaz::analysis
