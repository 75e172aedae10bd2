// A fresh, empty folder for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

namespace revaz::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, and the path of a file in it, as UTF-8 text.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Writes (creating or replacing) a whole file.
void write_file(const std::string& path, const std::string& contents);

}  // namespace revaz::test
