// Paths and contents of the bundled fixtures and of files the tests make.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace revaz::test {

// Full path of a file in tests/data.
std::string data_path(const std::string& name);
// Whole contents of a file (fixtures are small; never use this on program outputs of unknown size).
std::vector<uint8_t> read_file(const std::string& path);
// A UTF-8 path as a filesystem path (the narrow form would be read in the ANSI code page on
// Windows).
std::filesystem::path fs_path(const std::string& utf8);
// The other way: a filesystem path as UTF-8 text, the form the program's functions take.
std::string utf8_of(const std::filesystem::path& path);
// Whole contents of a file as text; empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);
std::string read_text(const std::string& utf8_path);
// Contents of a fixture in tests/data.
std::vector<uint8_t> read_data(const std::string& name);

}  // namespace revaz::test
