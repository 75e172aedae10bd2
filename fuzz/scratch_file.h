// The file a fuzz target hands each input to the readers through: one per process, in a memory
// file system when there is one (thousands of rewrites per second stay cheap), removed when the
// fuzzer exits.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace revaz::fuzz {

inline const std::string& scratch_path(const char* stem) {
  static const std::string path = [stem] {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::random_device random;
    return (dir / (std::string(stem) + std::to_string(random()))).string();
  }();
  static const bool cleanup_registered = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }) == 0;
  (void)cleanup_registered;
  return path;
}

// Replaces the scratch file's content with the input; returns its path.
inline const std::string& write_scratch(const char* stem, const uint8_t* data, size_t size) {
  const std::string& path = scratch_path(stem);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace revaz::fuzz
