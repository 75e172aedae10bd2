// BackgroundProgram: a built program run in its own process while the test goes on, with extra
// environment variables and its standard output and error written to files, so that the test
// can read what it printed so far, interrupt it like Ctrl+C and collect its exit status.
//
// Where the system has posix_spawn the process is started directly and can be interrupted
// with SIGINT. Elsewhere (the Windows build) it runs through the command interpreter on a
// thread of the test, and cannot be interrupted: a program cannot send a console Ctrl+C event
// to another one under Wine.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace revaz::test {

class BackgroundProgram {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  // Starts `program` (a path of letters, digits and / \ : . _ -) with plain arguments (no
  // quotes, $ ` % or line breaks) and the variables added to the test's environment (names and
  // values of letters, digits and _). Throws std::runtime_error when it cannot start.
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                    const std::string& out_path, const std::string& err_path);
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  // A program still running is killed where it can be, and waited for.
  ~BackgroundProgram();

  // Whether interrupt() can work on this system.
  static bool can_interrupt();
  // Sends the program what Ctrl+C sends; false where that cannot be done.
  bool interrupt();
  // Waits for the program to end, at most `timeout`; its exit status (128 + the signal when a
  // signal ended it), or nothing when it is still running.
  std::optional<int> wait(std::chrono::milliseconds timeout);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace revaz::test
