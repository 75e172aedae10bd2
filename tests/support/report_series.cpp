/*
 * Extracts every series path of a page in document order using one regular expression.
 */
#include "support/report_series.h"

#include <regex>

namespace revaz::test {

std::vector<Series> series_paths(const std::string& page) {
  // Only this exact attribute order and spacing matches. The dash group's presence alone sets
  // dashed.
  static const std::regex re(R"re(<path class="series" stroke="([^"]*)"( stroke-dasharray="7 5")? d="([^"]*)"/>)re");
  std::vector<Series> out;
  for (std::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) {
    out.push_back({(*it)[1], (*it)[2].matched, (*it)[3]});
  }
  return out;
}

}  // namespace revaz::test
