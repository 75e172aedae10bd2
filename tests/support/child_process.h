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
  // Starts a program from the build folder (tool_path in tool_path.h; a path without blanks) with
  // plain arguments: no quotes, dollar signs, percent signs or line breaks. popen runs it through
  // the POSIX shell or cmd.exe. Throws std::runtime_error when it cannot start.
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

// Waits until a file exists; false when it did not appear within the timeout.
bool wait_for_file(const std::string& path, std::chrono::milliseconds timeout);

}  // namespace revaz::test
