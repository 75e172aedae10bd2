/*
 * Creates a fresh folder with a random name under revaz-tests in the system temporary directory.
 * It builds paths inside that folder and writes files into it, and its destructor removes the
 * folder with all its contents.
 */
#include "support/scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace revaz::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // Test binaries run in parallel: a random name, retried until it is new.
  std::random_device random;
  const fs::path base = fs::temp_directory_path() / "revaz-tests";
  fs::create_directories(base);
  for (;;) {
    const fs::path p = base / ("t" + std::to_string(random()) + std::to_string(random()));
    // create_directory returns false when the name is already taken, so the loop draws a new name.
    // Other failures throw filesystem_error.
    if (fs::create_directory(p)) {
      path_ = p.string();
      return;
    }
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

std::string ScratchDir::file(const std::string& name) const { return (fs::path(path_) / name).string(); }

std::string ScratchDir::write(const std::string& name, std::span<const uint8_t> bytes) const {
  const std::string p = file(name);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write throws with the file's path. The file may remain partly written.
  if (!out) throw std::runtime_error("cannot write " + p);
  return p;
}

}  // namespace revaz::test
