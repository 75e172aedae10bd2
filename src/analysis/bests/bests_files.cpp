#include "analysis/bests/bests_files.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <vector>

#include "analysis/bests/bests_json.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/folder.h"

namespace revaz::analysis {

namespace {

using platform::unexpected;

constexpr size_t kWriteBuffer = 8 << 10;

// A lock that could not be taken is reported with a text of its own, not the system's.
constexpr const char* kLockWouldBlock = "lock acquisition failed because the operation would block";
constexpr const char* kLockIoError = "lock acquisition failed due to I/O error";

// Shared by every save of the process, so two saves never write through the same temporary name.
std::atomic<uint64_t> g_save_counter{0};

std::optional<std::string> set_and_not_empty(const char* name) {
  std::optional<std::string> value = platform::environment_variable(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::string hash_text(const BestsKey& key) {
  static constexpr char kHex[] = "0123456789abcdef";
  uint64_t h = bests_key_hash(key);
  std::string text(16, '0');
  for (size_t i = 16; i-- > 0; h >>= 4) text[i] = kHex[h & 0xF];
  return text;
}

std::string bests_folder(const std::string& data_dir) { return platform::path_in_folder(data_dir, "bests"); }

// Reads at most `limit` bytes; what the file holds beyond that is not looked at. The buffer
// grows with what is read, so a small file costs a small buffer.
platform::Expected<std::vector<uint8_t>, platform::IoError> read_up_to(platform::File& file, size_t limit) {
  constexpr size_t kPiece = 64 << 10;
  std::vector<uint8_t> bytes;
  size_t got = 0;
  while (got < limit) {
    bytes.resize(std::min(limit, got + kPiece));
    auto n = file.read(std::span<uint8_t>(bytes.data() + got, bytes.size() - got));
    if (!n) return unexpected(std::move(n).error());
    if (*n == 0) break;
    got += *n;
  }
  bytes.resize(got);
  return bytes;
}

bool same_shape(const Bests& stored, const Bests& fresh) {
  return stored.key == fresh.key && stored.trackM == fresh.trackM && same_floats(stored.sectorStarts, fresh.sectorStarts);
}

// The text into the new temporary file through an 8 KiB buffer, forced to disk. A failure while
// a full buffer is handed over is reported as a writing failure (kind Other); the final flush,
// the forcing to disk and the closing report the system's own error.
platform::Expected<void, BestsError> write_temporary(const std::string& path, const std::string& text) {
  auto file = platform::File::create_new(path);
  if (!file) return unexpected(BestsError::from_io(file.error()));
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  for (; text.size() - at > kWriteBuffer; at += kWriteBuffer) {
    if (auto w = file->write_all(std::span<const uint8_t>(bytes + at, kWriteBuffer)); !w) {
      return unexpected(BestsError{BestsErrorKind::Other, w.error().text(), w.error()});
    }
  }
  if (auto w = file->write_all(std::span<const uint8_t>(bytes + at, text.size() - at)); !w) {
    return unexpected(BestsError::from_io(w.error()));
  }
  if (auto s = file->sync(); !s) return unexpected(BestsError::from_io(s.error()));
  if (auto c = file->close_checked(); !c) return unexpected(BestsError::from_io(c.error()));
  return {};
}

}  // namespace

std::optional<std::string> bests_data_dir() {
  if (auto appdata = set_and_not_empty("APPDATA")) return platform::path_in_folder(*appdata, "Talvori");
  if (auto home = set_and_not_empty("HOME")) {
    std::string dir = platform::path_in_folder(*home, "Library");
    dir = platform::path_in_folder(dir, "Application Support");
    return platform::path_in_folder(dir, "Talvori");
  }
  return std::nullopt;
}

uint64_t bests_key_hash(const BestsKey& key) {
  uint64_t h = 0xcbf29ce484222325ull;
  auto feed = [&h](uint8_t byte) {
    h ^= byte;
    h *= 0x100000001b3ull;
  };
  for (const std::string* text : {&key.carPath, &key.trackName, &key.config}) {
    uint64_t length = text->size();
    for (int i = 0; i < 8; ++i, length >>= 8) feed(static_cast<uint8_t>(length & 0xFF));
    for (char c : *text) feed(static_cast<uint8_t>(c));
  }
  return h;
}

std::string bests_file_path(const std::string& data_dir, const BestsKey& key) {
  return platform::path_in_folder(bests_folder(data_dir), hash_text(key) + ".json");
}

platform::Expected<std::optional<Bests>, BestsError> load_bests(const std::string& data_dir, const BestsKey& key) {
  auto file = platform::File::open_read(bests_file_path(data_dir, key));
  if (!file) {
    if (file.error().not_found()) return std::optional<Bests>();
    return unexpected(BestsError::from_io(file.error()));
  }
  auto bytes = read_up_to(*file, kMaxBestsFileBytes + 1);
  file->close();
  if (!bytes) return unexpected(BestsError::from_io(bytes.error()));
  if (bytes->size() > kMaxBestsFileBytes) return unexpected(BestsError::invalid_data());
  std::optional<Bests> stored = read_bests_json(*bytes);
  if (!stored || !stored->is_valid() || !(stored->key == key)) return unexpected(BestsError::invalid_data());
  return stored;
}

platform::Expected<Bests, BestsError> save_bests(const std::string& data_dir, const Bests& bests) {
  if (!bests.is_valid()) return unexpected(BestsError::invalid_data());
  const std::string folder = bests_folder(data_dir);
  if (auto made = platform::create_folders(folder); !made) return unexpected(BestsError::from_io(made.error()));
  const std::string hash = hash_text(bests.key);
  auto lock = platform::File::open_or_create(platform::path_in_folder(folder, hash + ".lock"));
  if (!lock) return unexpected(BestsError::from_io(lock.error()));
  if (auto locked = lock->try_lock_exclusive(); !locked) {
    const bool busy = locked.error().kind() == platform::IoErrorKind::WouldBlock;
    return unexpected(BestsError{BestsErrorKind::Other, busy ? kLockWouldBlock : kLockIoError, std::nullopt});
  }

  Bests merged = bests;
  auto stored = load_bests(data_dir, bests.key);
  if (!stored) return unexpected(std::move(stored).error());
  if (*stored) {
    // A record of another shape is never replaced: the stored file stays until it is removed.
    if (!same_shape(**stored, bests)) return unexpected(BestsError::invalid_data());
    // The faster best lap (the new one on a tie) and each sector's smallest time of the two
    // records and the stored best lap.
    merged.merge(**stored);
  }

  const uint64_t n = g_save_counter.fetch_add(1);
  const std::string temporary = platform::path_in_folder(
      folder, hash + "." + std::to_string(platform::current_process_id()) + "." + std::to_string(n) + ".tmp");
  platform::Expected<void, BestsError> done = write_temporary(temporary, write_bests_json(merged));
  if (done) {
    if (auto renamed = platform::rename_replacing(temporary, bests_file_path(data_dir, bests.key)); !renamed) {
      done = unexpected(BestsError::from_io(renamed.error()));
    }
  }
  // Gone after a rename; after a failure this removes the partial file.
  (void)platform::remove_file(temporary);
  lock->close();
  if (!done) return unexpected(std::move(done).error());
  return merged;
}

}  // namespace revaz::analysis
