/*
 * Finds fixtures under REVAZ_TEST_DATA_DIR, a macro the build must define, and reads files whole
 * as bytes or text. fs_path and utf8_of convert between UTF-8 strings and filesystem paths through
 * u8string. read_file throws when it cannot open the file, while read_text returns an empty string
 * instead.
 */
#include "support/test_data.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace revaz::test {

std::string data_path(const std::string& name) { return std::string(REVAZ_TEST_DATA_DIR) + "/" + name; }

std::vector<uint8_t> read_file(const std::string& path) {
  // Opened from the narrow string as given, not through fs_path.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path fs_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string read_text(const std::filesystem::path& path) {
  // There is no open check: a stream that failed to open yields an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& utf8_path) { return read_text(fs_path(utf8_path)); }

std::vector<uint8_t> read_data(const std::string& name) { return read_file(data_path(name)); }

}  // namespace revaz::test
