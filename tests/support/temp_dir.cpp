/*
 * Creates a uniquely named folder under the system temporary folder and removes it with its
 * contents when the TempDir is destroyed. write_file and append_file write bytes to a file given
 * as a UTF-8 path, throwing when it cannot be opened or written.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

#include "support/test_data.h"

namespace revaz::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<uint64_t> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The name is a steady-clock stamp plus a process-wide counter. create_directory returns false
  // when the folder already exists, so up to 100 names are tried before throwing.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = fs::temp_directory_path() /
                     ("revaz-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return utf8_of(path_ / name); }

namespace {
void write_bytes(const std::string& path, std::span<const uint8_t> bytes, std::ios::openmode mode) {
  // The UTF-8 text goes through u8string so the path is not read in a narrow code page.
  std::ofstream out(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary | mode);
  if (!out) throw std::runtime_error("cannot open " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}
}  // namespace

void write_file(const std::string& path, std::span<const uint8_t> bytes) {
  write_bytes(path, bytes, std::ios::trunc);
}

void append_file(const std::string& path, std::span<const uint8_t> bytes) {
  write_bytes(path, bytes, std::ios::app);
}

}  // namespace revaz::test
