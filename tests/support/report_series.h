// The series paths of the report's SVG charts, read back from the page for tests of the report
// and of its charts.
#pragma once

#include <string>
#include <vector>

namespace revaz::test {

struct Series {
  std::string colour;
  bool dashed = false;
  std::string d;
  bool operator==(const Series&) const = default;
};

// Every series path of the page (or of a part of it), in page order.
std::vector<Series> series_paths(const std::string& page);

}  // namespace revaz::test
