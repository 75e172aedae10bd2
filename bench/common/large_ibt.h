// Helpers of the benchmarks that need a long telemetry file: the Tsukuba fixture's records
// repeated into a temporary folder, the main() of a program that reads such a file, and the
// process's peak resident memory.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "sdk/sdk_header.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace bench_common {

// The fixture's bytes.
inline std::vector<char> tsukuba_fixture() {
  std::ifstream in(std::string(REVAZ_TEST_DATA_DIR) + "/tsukuba-formulavee-2laps.ibt", std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Header, descriptors and session text of the fixture, then its records again and again until
// the file holds at least `target_size` bytes. Returns the file's size, or 0 on failure.
inline uint64_t write_repeated_tsukuba(const std::string& path, uint64_t target_size) {
  const std::vector<char> fixture = tsukuba_fixture();
  const auto header =
      revaz::sdk::SdkHeader::parse(std::span(reinterpret_cast<const uint8_t*>(fixture.data()), fixture.size()));
  if (!header) return 0;
  const auto data_offset = static_cast<size_t>(header->varBuf[0].bufOffset);
  const auto buf_len = static_cast<size_t>(header->bufLen);
  const size_t records = (fixture.size() - data_offset) / buf_len;
  std::ofstream out(revaz::test::fs_path(path), std::ios::binary);
  out.write(fixture.data(), static_cast<std::streamsize>(data_offset));
  uint64_t size = data_offset;
  const auto block = static_cast<std::streamsize>(records * buf_len);
  while (size < target_size) {
    out.write(fixture.data() + data_offset, block);
    size += static_cast<uint64_t>(block);
  }
  out.close();
  return out ? size : 0;
}

// Linux: the peak resident memory (VmHWM) in KiB, and its reset.
inline uint64_t peak_resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

inline void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The long file the benchmarks of a program read, made by run_over_repeated_tsukuba.
struct LargeIbt {
  std::string path;  // UTF-8
  uint64_t size = 0;
};

inline LargeIbt& large_ibt() {
  static LargeIbt file;
  return file;
}

// The main() of a benchmark program over a long file: writes `name`, of at least `target_size`
// bytes, into a temporary folder, resets the peak resident memory so that the figure is the
// benchmarks' own, runs them and removes the folder.
inline int run_over_repeated_tsukuba(int argc, char** argv, const char* program, const std::string& name,
                                     uint64_t target_size) {
  benchmark::Initialize(&argc, argv);
  const revaz::test::TempDir dir;
  LargeIbt& file = large_ibt();
  file.path = dir.file(name);
  file.size = write_repeated_tsukuba(file.path, target_size);
  if (file.size == 0) {
    std::fprintf(stderr, "%s: cannot build the large file\n", program);
    return 1;
  }
  reset_peak_resident();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_common
