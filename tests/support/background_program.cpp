/*
 * Runs a program in its own process for a test, with added environment variables and standard
 * output and error written to files, and lets the test interrupt it and collect its exit status.
 * One of two implementations of the same class is chosen at compile time. With posix_spawn the
 * child is started directly and tracked by its pid; otherwise the command interpreter runs a built
 * command line on a detached thread. Both keep the outcome in a shared State, which wait() polls
 * every 10 ms until the program ends or the timeout passes, and the POSIX destructor reads that
 * recorded status to decide whether the child still has to be killed and reaped.
 */
#include "support/background_program.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#if __has_include(<spawn.h>)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Declared here because the spawn build copies the test's own environment for the child.
extern char** environ;
#define REVAZ_TEST_HAS_SPAWN 1
#else
#define REVAZ_TEST_HAS_SPAWN 0
#endif

namespace revaz::test {

namespace {

// True when every character is a letter, a digit or one of `extra`; an empty text passes.
bool only(const std::string& text, const char* extra) {
  return std::all_of(text.begin(), text.end(), [&](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view(extra).find(c) != std::string_view::npos;
  });
}

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("cannot be passed to a background program: " + what);
}

}  // namespace

#if REVAZ_TEST_HAS_SPAWN

// pid stays -1 until posix_spawn fills it in. status is set once waitpid has reaped the child and
// never cleared, so later waits, interrupts and the destructor all treat the program as gone.
struct BackgroundProgram::State {
  pid_t pid = -1;
  std::optional<int> status;
};

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                                     const Environment& env, const std::string& out_path,
                                     const std::string& err_path)
    : state_(std::make_shared<State>()) {
  check(only(program, "/\\:._-"), program);
  for (const auto& [name, value] : env) check(only(name, "_") && only(value, "_"), name + "=" + value);
  std::vector<std::string> env_strings;
  // The child's environment is the test's own minus every entry whose name is overridden, followed
  // by the overrides, so each name appears once. An entry is matched on "NAME=" at its start, so
  // an override of PATH leaves PATHEXT in place.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const bool replaced = std::any_of(env.begin(), env.end(), [&](const auto& kv) { return entry.rfind(kv.first + "=", 0) == 0; });
    if (!replaced) env_strings.push_back(entry);
  }
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  std::vector<std::string> arg_strings = {program};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  // argv and envp point into arg_strings and env_strings, which must outlive the posix_spawn call.
  for (auto& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input reads /dev/null, so the child sees end of input at once; the output and error
  // files are created or truncated with mode 0644.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Whatever the test process does with SIGINT, the program starts with the default and no
  // signal blocked, as from a terminal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, interrupt;
  sigemptyset(&none);
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &interrupt);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // posix_spawn takes a path and does no search on PATH, so `program` must name the file itself.
  const int rc = posix_spawn(&state_->pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
}

BackgroundProgram::~BackgroundProgram() {
  // A program already reaped by wait() is not signalled, because its pid may belong to another
  // process by then.
  if (state_->status) return;
  kill(state_->pid, SIGKILL);
  int status = 0;
  waitpid(state_->pid, &status, 0);
}

bool BackgroundProgram::can_interrupt() { return true; }

bool BackgroundProgram::interrupt() { return !state_->status && kill(state_->pid, SIGINT) == 0; }

std::optional<int> BackgroundProgram::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!state_->status) {
    int status = 0;
    const pid_t done = waitpid(state_->pid, &status, WNOHANG);
    if (done == state_->pid) {
      // An exit gives its own status, and a signal gives 128 plus its number, so SIGINT (2) yields
      // 130.
      state_->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return state_->status;
}

#else

// The thread writes status before it sets done, and wait reads status only after done reads true,
// so the atomic flag orders the two.
struct BackgroundProgram::State {
  std::atomic<bool> done{false};
  int status = -1;
};

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                                     const Environment& env, const std::string& out_path,
                                     const std::string& err_path)
    : state_(std::make_shared<State>()) {
  check(only(program, "/\\:._-"), program);
  // cmd.exe: "set NAME=VALUE&&" sets the variable for what follows on the line; the program
  // goes first after it and bare, the redirections last.
  std::string command;
  for (const auto& [name, value] : env) {
    check(only(name, "_") && only(value, "_"), name + "=" + value);
    command += "set " + name + "=" + value + "&& ";
  }
  command += std::filesystem::path(program).make_preferred().string();
  for (const auto& arg : args) {
    // Every argument is wrapped in double quotes, so it must hold no quote or character cmd.exe
    // would still expand, and it must not end in a backslash that would sit against the closing
    // quote.
    check(arg.find_first_of("\"$`%\n\r") == std::string::npos && (arg.empty() || arg.back() != '\\'), arg);
    command += " \"" + arg + "\"";
  }
  command += " >\"" + out_path + "\" 2>\"" + err_path + "\"";
  // The thread owns a share of the state: it may outlive this object when the program never ends.
  std::thread([state = state_, command] {
    state->status = std::system(command.c_str());
    state->done.store(true);
  }).detach();
}

// Nothing is stopped here: the thread keeps its own share of the state and runs until the program
// ends.
BackgroundProgram::~BackgroundProgram() = default;

bool BackgroundProgram::can_interrupt() { return false; }

bool BackgroundProgram::interrupt() { return false; }

std::optional<int> BackgroundProgram::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!state_->done.load()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return state_->status;
}

#endif

}  // namespace revaz::test
