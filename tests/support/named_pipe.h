// A named pipe (FIFO) in the file system, for tests that a reader refuses it instead of waiting
// for a writer. Windows has no such file-system entry.
#pragma once

#include <string>

namespace revaz::test {

// Makes a named pipe at the path; false where the system has none (Windows) or it fails.
bool make_named_pipe(const std::string& path);

}  // namespace revaz::test
