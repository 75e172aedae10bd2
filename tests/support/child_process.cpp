#include "support/child_process.h"

#include <filesystem>
#include <random>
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
  std::string command = quoted(program);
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

std::string tool_path(const std::string& name) { return std::string(REVAZ_BINARY_DIR) + "/" + name; }

std::string unique_prefix() {
  std::random_device rd;
  std::uniform_int_distribution<uint32_t> dist;
  char buf[16];
  std::snprintf(buf, sizeof buf, "t%08x_", dist(rd));
  return buf;
}

std::string temp_path(const std::string& stem) {
  return (std::filesystem::temp_directory_path() / (unique_prefix() + stem)).string();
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
