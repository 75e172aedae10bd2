// parse_session_info on a full-grid text: the real session text of a telemetry file with its one
// driver entry and its one result row each repeated for 64 cars (about 100 KB).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "sdk/sdk_header.h"
#include "sdk/session/session_info.h"
#include "sdk/session/session_text.h"

namespace {

// Loads the whole file into memory, reads the header from its bytes and returns the session text
// decoded from the region the header points to; it returns an empty string if the header does not
// parse or that region runs past the end of the file, and full_grid_text then finds no rows and
// returns empty as well.
std::string session_text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto header = revaz::sdk::SdkHeader::parse(bytes);
  if (!header) return {};
  const auto offset = static_cast<uint64_t>(header->sessionInfoOffset);
  const auto len = static_cast<uint64_t>(header->sessionInfoLen);
  // Both values are widened to 64 bits before they are added, and the sum is compared with the
  // file size so that subspan below stays inside the bytes read.
  if (offset + len > bytes.size()) return {};
  return revaz::sdk::decode_session_text(std::span<const uint8_t>(bytes).subspan(offset, len));
}

// Repeats the block of lines [begin, end) of text count times, each copy with its first
// "CarIdx: 0" set to the copy's index.
std::string repeat_block(const std::string& text, size_t begin, size_t end, int count) {
  // The block is cut out once. Each copy then rewrites only the first match; 9 is the length of
  // "CarIdx: 0", so copy 5 starts "CarIdx: 5".
  const std::string block = text.substr(begin, end - begin);
  std::string copies;
  for (int i = 0; i < count; ++i) {
    std::string copy = block;
    const size_t at = copy.find("CarIdx: 0");
    if (at != std::string::npos) copy.replace(at, 9, "CarIdx: " + std::to_string(i));
    copies += copy;
  }
  // Prefix, copies, suffix: the original block is replaced by count copies rather than having them
  // added after it.
  return text.substr(0, begin) + copies + text.substr(end);
}

std::string full_grid_text() {
  std::string text = session_text_of(std::string(REVAZ_TEST_DATA_DIR) + "/spielberg-short.ibt");
  // The result row is repeated first. The driver block is searched for only afterwards because
  // that insertion moves every later offset.
  const size_t row = text.find("   - Position: 1\n");
  const size_t row_end = text.find("   ResultsFastestLap:", row);
  if (row == std::string::npos || row_end == std::string::npos) return {};
  text = repeat_block(text, row, row_end, 64);
  const size_t driver = text.find(" - CarIdx: 0\n   UserName:");
  const size_t driver_end = text.find("\n\nSplitTimeInfo:", driver);
  if (driver == std::string::npos || driver_end == std::string::npos) return {};
  // driver_end + 1 takes the first newline of the blank line into each copy, so the blank line
  // before SplitTimeInfo remains after the last copy.
  return repeat_block(text, driver, driver_end + 1, 64);
}

void BM_ParseSessionInfoFullGrid(benchmark::State& state) {
  const std::string text = full_grid_text();
  // A single untimed parse confirms that the repeated text gives 64 drivers and 64 result rows;
  // otherwise the benchmark would time a smaller document.
  const auto check = revaz::sdk::parse_session_info(text);
  if (!check || check->DriverInfo.Drivers.size() != 64 || check->SessionInfo.Sessions.empty() ||
      check->SessionInfo.Sessions[0].ResultsPositions.size() != 64) {
    state.SkipWithError(check ? "the full-grid text did not come out as 64 drivers and 64 rows"
                              : check.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto parsed = revaz::sdk::parse_session_info(text);
    benchmark::DoNotOptimize(parsed);
  }
  // Bytes are iterations × text size, so the reported rate is bytes of session text parsed per
  // second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseSessionInfoFullGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
