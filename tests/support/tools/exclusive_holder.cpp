// exclusive_holder PATH READY
// Holds an existing file open the way the simulator holds the .ibt it is writing: without sharing
// it, so that every other attempt to open it fails with a sharing violation. Creates READY once
// the file is held and lets go of it when its standard input ends, then exits with status 0.
// Windows only (Linux has no share modes): elsewhere it says so and exits with status 2.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/test_data.h"

namespace {

// Made under another name and renamed, so that whoever waits for it finds it complete and closed.
bool touch(const std::string& path) {
  const std::filesystem::path part = revaz::test::fs_path(path + ".part");
  {
    std::ofstream out(part);
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(part, revaz::test::fs_path(path), error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: exclusive_holder PATH READY\n");
    return 2;
  }
#ifdef _WIN32
  const std::wstring wide = revaz::test::fs_path(argv[1]).wstring();
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "exclusive_holder: cannot open %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  if (!touch(argv[2])) {
    std::fprintf(stderr, "exclusive_holder: cannot create %s\n", argv[2]);
    CloseHandle(file);
    return 1;
  }
  for (std::string line; std::getline(std::cin, line);) {
  }
  CloseHandle(file);
  return 0;
#else
  (void)touch;
  (void)argv;
  std::fprintf(stderr, "exclusive_holder: only Windows opens files without sharing\n");
  return 2;
#endif
}
