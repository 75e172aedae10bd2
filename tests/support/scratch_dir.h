// ScratchDir: a fresh, empty folder for one test's files, removed with everything in it when the
// test ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace revaz::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Full path of a file inside the folder.
  std::string file(const std::string& name) const;
  // Writes a file of these bytes (replacing one of the same name); returns its path.
  std::string write(const std::string& name, std::span<const uint8_t> bytes) const;

 private:
  std::string path_;
};

}  // namespace revaz::test
