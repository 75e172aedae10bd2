#include "support/child_process.h"

#include <filesystem>
#include <stdexcept>
#include <thread>

namespace revaz::test {

namespace {

// Double quotes keep the argument whole for both the POSIX shell and cmd.exe, which popen runs;
// the characters either of them would still interpret are refused.
std::string quoted(const std::string& arg) {
  if (arg.find_first_of("\"$%`\n\r") != std::string::npos) throw std::runtime_error("unsafe argument: " + arg);
  return "\"" + arg + "\"";
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  // The program goes unquoted: cmd.exe strips the first and the last quote of a command line
  // that starts with one. Its path takes the system's own separators.
  std::string command = std::filesystem::path(program).make_preferred().string();
  if (command.find_first_of(" \t\"$%`\n\r") != std::string::npos)
    throw std::runtime_error("unsafe program path: " + command);
  for (const auto& arg : args) {
    command += ' ';
    command += quoted(arg);
  }
  std::fflush(nullptr);  // the child shares our output; keep what we printed before its lines
  input_ = popen(command.c_str(), "w");
  if (input_ == nullptr) throw std::runtime_error("cannot start " + command);
}

ChildProcess::~ChildProcess() { finish(); }

void ChildProcess::send(const std::string& line) {
  if (input_ == nullptr) return;
  std::fputs(line.c_str(), input_);
  std::fputc('\n', input_);
  std::fflush(input_);
}

bool ChildProcess::finish() {
  if (input_ == nullptr) return false;
  int status = pclose(input_);
  input_ = nullptr;
  return status == 0;
}

bool wait_for_file(const std::string& path, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace revaz::test
