// Helpers of the benchmarks that need a long telemetry file: the Tsukuba fixture's records
// repeated into a temporary folder, and the process's peak resident memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace bench_common {

// The fixture's bytes.
inline std::vector<char> tsukuba_fixture() {
  std::ifstream in(std::string(REVAZ_TEST_DATA_DIR) + "/tsukuba-formulavee-2laps.ibt", std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A new empty folder in the system's temporary folder.
inline std::filesystem::path new_temp_folder(const std::string& stem) {
  const auto dir = std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Header, descriptors and session text of the fixture, then its records again and again until
// the file holds at least `target_size` bytes. Returns the file's size, or 0 on failure.
inline uint64_t write_repeated_tsukuba(const std::string& path, uint64_t target_size) {
  const std::vector<char> fixture = tsukuba_fixture();
  if (fixture.size() < 144) return 0;
  int32_t data_offset = 0, buf_len = 0;
  std::memcpy(&data_offset, fixture.data() + 52, 4);
  std::memcpy(&buf_len, fixture.data() + 36, 4);
  const size_t records = (fixture.size() - static_cast<size_t>(data_offset)) / static_cast<size_t>(buf_len);
  std::ofstream out(path, std::ios::binary);
  out.write(fixture.data(), data_offset);
  uint64_t size = static_cast<uint64_t>(data_offset);
  const auto block = static_cast<std::streamsize>(records * static_cast<size_t>(buf_len));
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

}  // namespace bench_common
