// Looking at a program's text output in tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace revaz::test {

// The text's lines without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

// How many times the needle stands in the text, occurrences not overlapping.
size_t count_of(const std::string& text, const std::string& needle);

}  // namespace revaz::test
