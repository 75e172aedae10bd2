// Untrusted bests files: read_bests_json must refuse or read any bytes without crashing, hanging
// or allocating without bound. Whatever it reads that the writer can write (finite numbers, no
// character below U+0020 in the key) must survive a write and a second read unchanged, bit for
// bit (the texts of both writes are compared: distinct values always have distinct shortest
// texts, -0 included), and a record that was valid must still be valid after it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/bests/bests_json.h"
#include "analysis/bests/bests_record.h"

namespace {

using revaz::analysis::Bests;

template <class Float>
bool all_finite(const std::vector<Float>& values) {
  for (Float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Characters below U+0020 are written as they are (valid keys have none), and JSON takes them
// only escaped.
bool no_c0_controls(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// What the writer can put into a text that reads back: it turns a value that is not finite into
// null, which no reader takes back.
bool writable(const Bests& b) {
  return std::isfinite(b.trackM) && all_finite(b.sectorStarts) && all_finite(b.bestLap.sectors) &&
         all_finite(b.bestLap.timeS) && all_finite(b.bestSectors) && no_c0_controls(b.key.carPath) &&
         no_c0_controls(b.key.trackName) && no_c0_controls(b.key.config);
}

std::optional<Bests> read_text(const std::string& text) {
  return revaz::analysis::read_bests_json(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<Bests> first = revaz::analysis::read_bests_json(std::span<const uint8_t>(data, size));
  if (!first) return 0;
  const bool valid = first->is_valid();
  if (!writable(*first)) {
    if (valid) std::abort();  // validation lets neither through
    return 0;
  }
  const std::string text = revaz::analysis::write_bests_json(*first);
  const std::optional<Bests> second = read_text(text);
  if (!second) std::abort();
  if (revaz::analysis::write_bests_json(*second) != text) std::abort();
  if (!(*second == *first)) std::abort();
  if (second->is_valid() != valid) std::abort();
  return 0;
}
