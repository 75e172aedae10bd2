// ChildProcess: a test-only program run in its own process, fed lines on its standard input
// (its output goes to the test's). Closing the input, by finish() or by the test process
// ending, is how such a program learns that it should end.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace revaz::test {

class ChildProcess {
 public:
  // Starts a program from the build folder (see tool_path) with plain arguments: no quotes,
  // dollar signs, percent signs or line breaks. Throws std::runtime_error when it cannot start.
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Writes one line and flushes it.
  void send(const std::string& line);
  // Closes the input and waits for the program to end; true when it ended with status 0.
  bool finish();

 private:
  std::FILE* input_ = nullptr;
};

// Full path of a test tool or of the program in the build folder.
std::string tool_path(const std::string& name);

// A name prefix no other test uses at the same time, e.g. for shared-memory objects.
std::string unique_prefix();

// A path in the temporary folder that does not exist yet.
std::string temp_path(const std::string& stem);

// Waits until a file exists; false when it did not appear within the timeout.
bool wait_for_file(const std::string& path, std::chrono::milliseconds timeout);

}  // namespace revaz::test
