#include "support/test_data.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace revaz::test {

std::string data_path(const std::string& name) { return std::string(REVAZ_TEST_DATA_DIR) + "/" + name; }

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> read_data(const std::string& name) { return read_file(data_path(name)); }

}  // namespace revaz::test
