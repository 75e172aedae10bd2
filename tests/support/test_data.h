// Paths of the bundled fixtures and of the built programs, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace revaz::test {

// Full path of a file in tests/data.
std::string data_path(const std::string& name);
// Whole contents of a file (fixtures are small; never use this on program outputs of unknown size).
std::vector<uint8_t> read_file(const std::string& path);
// Contents of a fixture in tests/data.
std::vector<uint8_t> read_data(const std::string& name);

}  // namespace revaz::test
