// A fresh folder under the system's temporary folder, removed with everything in it when the
// test ends, and small helpers to write test files into it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace revaz::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file named name inside the folder, as UTF-8 text.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Replaces the file's contents with bytes.
void write_file(const std::string& path, std::span<const uint8_t> bytes);
// Adds bytes at the end of the file (creating it when missing) and closes it.
void append_file(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace revaz::test
