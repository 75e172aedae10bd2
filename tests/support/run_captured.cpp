#include "support/run_captured.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/test_data.h"

namespace revaz::test {

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& arg) {
  if (arg.find_first_of("\"$`%\n\r") != std::string::npos || (!arg.empty() && arg.back() == '\\')) {
    throw std::invalid_argument("argument cannot be passed through the shell: " + arg);
  }
  return "\"" + arg + "\"";
}

// A path that both shells take literally without quotes.
std::string bare(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '\\' || c == ':' || c == '.' ||
           c == '_' || c == '-';
  });
  if (!plain) throw std::invalid_argument("program path needs quoting: " + path);
  return path;
}

// std::system gives a wait status on POSIX systems (the exit code in bits 8 to 15, a signal in
// the low bits) and the exit code itself on Windows, where codes 0 to 255 stay below 256.
int exit_status(int system_result) {
  if (system_result > 255) return (system_result >> 8) & 0xFF;
  return system_result;
}

}  // namespace

CapturedRun run_captured(const std::string& program, const std::vector<std::string>& args) {
  std::random_device random;
  const std::string stem = "revaz-run-" + std::to_string(random()) + "-" + std::to_string(random());
  const fs::path out_path = fs::temp_directory_path() / (stem + ".out");
  const fs::path err_path = fs::temp_directory_path() / (stem + ".err");

  // The program goes first and bare: cmd.exe strips the outer quotes of a command line that starts
  // with a quote, and Wine's cmd.exe misreads redirections placed before the command.
  std::string command = bare(program);
  for (const auto& arg : args) {
    command += ' ';
    command += quoted(arg);
  }
  command += " >";
  command += quoted(out_path.string());
  command += " 2>";
  command += quoted(err_path.string());

  CapturedRun run;
  // -1 means the shell itself could not be started (seen under Wine when many tests start
  // programs at once); the program never ran, so starting it again changes nothing it does.
  int result = -1;
  for (int attempt = 0; attempt < 3 && result == -1; ++attempt) result = std::system(command.c_str());
  run.status = exit_status(result);
  run.out = read_text(out_path);
  run.err = read_text(err_path);
  std::error_code ignored;
  fs::remove(out_path, ignored);
  fs::remove(err_path, ignored);
  return run;
}

}  // namespace revaz::test
