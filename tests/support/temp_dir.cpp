#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace revaz::test {

namespace fs = std::filesystem;

namespace {
fs::path from_utf8(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }
}  // namespace

TempDir::TempDir() {
  // Test processes run in parallel (and the same test in several builds): a random name keeps
  // them apart, and create_directory refuses a folder that is already there.
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("re-vaz-test-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      const std::u8string utf8 = candidate.generic_u8string();
      path_.assign(utf8.begin(), utf8.end());
      return;
    }
  }
  throw std::runtime_error("no free temporary folder name");
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(from_utf8(path_), ignored);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

void write_file(const std::string& path, const std::string& contents) {
  std::ofstream out(from_utf8(path), std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace revaz::test
