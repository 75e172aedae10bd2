// `re-vaz ibt-lag` as a user runs it: the test simulator publishes the live session from another
// process while a helper writes an .ibt into the telemetry folder the way the simulator does, and
// the command follows that file until Ctrl+C. Also the command without a telemetry folder, and,
// in the Windows build, a file held open without sharing until it is released.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "analysis/telemetry_folder/telemetry_folder.h"
#include "app/console_text.h"
#include "app/ibt_lag/ibt_summary.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/shared_memory_publisher.h"
#include "recording/ibt/ibt_reader.h"
#include "sdk/shared_memory_client.h"
#include "support/background_program.h"
#include "support/child_process.h"
#include "support/environment_variables.h"
#include "support/ibt_file.h"
#include "support/run_captured.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_simulator.h"
#include "support/text_lines.h"
#include "support/tool_path.h"
#include "support/windows_build.h"

namespace revaz::app {
namespace {

using test::KeptVariable;
using test::count_of;
using test::fs_path;
using test::lines_of;
using test::read_text;

using namespace std::chrono_literals;

std::vector<uint8_t> part(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  return {bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(to)};
}

std::string banner(const std::string& folder, bool experimental = false) {
  std::string text = "re-vaz ibt-lag (interno) \u2014 carpeta: " + folder + "\n";
  if (experimental) text += "Modo experimental: al cruzar la l\u00ednea se le pide a iRacing cerrar el .ibt.\n";
  return text + "Entr\u00e1 al auto y manej\u00e1. Ctrl+C para terminar.\n\n";
}

const std::string kStopped = "\u25cb El archivo dej\u00f3 de crecer; buscando uno nuevo\u2026";

// The SessionTime of the last record of a finished .ibt.
double last_session_time(const std::string& path) {
  auto file = platform::File::open_read(path);
  if (!file) return std::nan("");
  auto reader = recording::IbtReader::open(std::move(*file));
  if (!reader) return std::nan("");
  const auto time = reader->layout()->var_ref("SessionTime");
  double last = std::nan("");
  for (;;) {
    auto event = reader->next_event();
    if (!event || !*event) return last;
    if (const auto* frame = (*event)->get_if<recording::StreamEvent::Frame>()) {
      last = time.read_f64(frame->sample.bytes()).value_or(std::nan(""));
    }
  }
}

class IbtLagEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override {
    program.reset();  // killed when still running
    if (sim) sim->finish();
    platform::SharedMemoryPublisher::remove_leftover(prefix, sdk::SharedMemoryClient::kMappingName);
    platform::SharedMemoryPublisher::remove_leftover(prefix, sdk::SharedMemoryClient::kEventName);
  }

  void start_ibt_lag(std::vector<std::string> args) {
    args.insert(args.begin(), "ibt-lag");
    program = std::make_unique<test::BackgroundProgram>(
        test::tool_path("re-vaz"), args, test::BackgroundProgram::Environment{{"REVAZ_SHM_PREFIX", prefix}}, out_file,
        err_file);
  }
  std::string output() const { return read_text(out_file); }
  bool wait_for_output(const std::string& needle, size_t count = 1, std::chrono::seconds timeout = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (count_of(output(), needle) < count) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "no \"" << needle << "\" in:\n" << output() << "\nerrors:\n" << read_text(err_file);
        return false;
      }
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  std::string prefix = test::unique_prefix();
  test::TempDir dir;
  std::string telemetry = dir.file("telemetry");
  std::string out_file = dir.file("ibt-lag.out");
  std::string err_file = dir.file("ibt-lag.err");
  std::unique_ptr<test::ChildProcess> sim;
  std::unique_ptr<test::BackgroundProgram> program;
};

TEST_F(IbtLagEndToEnd, FollowsTheGrowingFileShowingItsLagUntilCtrlC) {
  if (!test::BackgroundProgram::can_interrupt()) {
    GTEST_SKIP() << "a program cannot send another one a console Ctrl+C under Wine";
  }
  ASSERT_TRUE(platform::create_folders(telemetry));
  const std::vector<uint8_t> fixture = test::read_data("spielberg-short.ibt");
  const size_t data = static_cast<size_t>(test::get_i32(fixture, test::ibt_at::kDataOffset));
  const size_t len = static_cast<size_t>(test::get_i32(fixture, test::ibt_at::kBufLen));
  const std::string source = dir.file("source.ibt");
  test::write_file(source, fixture);
  const std::string target = platform::path_in_folder(telemetry, "spielberg_live.ibt");
  test::write_file(target, part(fixture, 0, data + 10 * len));

  const std::string ready = dir.file("sim-ready");
  sim = std::make_unique<test::ChildProcess>(
      test::tool_path("test_sim"),
      std::vector<std::string>{"--ibt", test::data_path("spielberg-short.ibt"), "--prefix", prefix, "--ready", ready});
  ASSERT_TRUE(test::wait_for_file(ready, 20s)) << "test_sim did not start";

  start_ibt_lag({"--dir", telemetry});
  ASSERT_TRUE(wait_for_output("\u25cf Siguiendo spielberg_live.ibt\n"));
  {
    // The simulator writes the rest of the file at 60 Hz, in chunks that often end mid-record.
    test::ChildProcess appender(test::tool_path("ibt_appender"),
                                {source, target, std::to_string(data + 10 * len), "7"});
    EXPECT_TRUE(appender.finish()) << "ibt_appender failed";
  }
  ASSERT_TRUE(wait_for_output(kStopped, 1, 20s));
  const auto interrupted = std::chrono::steady_clock::now();
  ASSERT_TRUE(program->interrupt());
  ASSERT_EQ(program->wait(20s), 0) << read_text(err_file);
  // The live source sees the stop flag within one poll, and the command waits for it.
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, 5s);
  EXPECT_EQ(read_text(err_file), "");

  const std::string text = output();
  ASSERT_EQ(text.rfind(banner(telemetry) + "\u25cf Siguiendo spielberg_live.ibt\n", 0), 0u) << text;
  const std::regex status(
      R"(vivo +(-?\d+\.\d|NaN)s \| ibt +(-?\d+\.\d|NaN)s \| demora +(-?\d+\.\d|NaN)s \| )"
      R"(LF -?\d+/-?\d+/-?\d+°C -?\d+kPa \| RF .+ \| LR .+ \| RR -?\d+/-?\d+/-?\d+°C -?\d+kPa)");
  size_t with_lag = 0;
  std::string last_file_time;
  bool stopped_seen = false;
  const std::vector<std::string> lines = lines_of(text.substr(banner(telemetry).size()));
  for (const std::string& line : lines) {
    if (line == kStopped) {
      stopped_seen = true;
      continue;
    }
    if (line == "\u25cf Siguiendo spielberg_live.ibt") continue;  // again after it stopped growing
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, status)) << line;
    if (!stopped_seen) last_file_time = m[2];
    if (m[1] == "NaN" || m[2] == "NaN") continue;
    ++with_lag;
    // The lag is the live session time minus the file's; each of the three is rounded on its own.
    const double live = std::stod(m[1]), file = std::stod(m[2]), lag = std::stod(m[3]);
    EXPECT_NEAR(lag, live - file, 0.16) << line;
  }
  EXPECT_GE(with_lag, 3u) << text;
  // Before it stopped growing, the file was followed to its last record.
  EXPECT_EQ(last_file_time, fixed(last_session_time(target), 1)) << text;
}

TEST_F(IbtLagEndToEnd, CtrlCWithoutSimulatorOrFilesPrintsOnlyTheBanner) {
  if (!test::BackgroundProgram::can_interrupt()) {
    GTEST_SKIP() << "a program cannot send another one a console Ctrl+C under Wine";
  }
  ASSERT_TRUE(platform::create_folders(telemetry));
  start_ibt_lag({"--dir", telemetry, "--reiniciar-cada-vuelta"});
  ASSERT_TRUE(wait_for_output("Ctrl+C para terminar.\n\n"));
  std::this_thread::sleep_for(1500ms);  // the watcher is waiting for a simulator meanwhile
  const auto interrupted = std::chrono::steady_clock::now();
  ASSERT_TRUE(program->interrupt());
  ASSERT_EQ(program->wait(20s), 0) << read_text(err_file);
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, 5s);
  EXPECT_EQ(output(), banner(telemetry, true));
  EXPECT_EQ(read_text(err_file), "");
}

TEST(IbtLagWithoutFolder, NoTelemetryFolderIsTheErrorAlone) {
  test::TempDir empty;
  const std::string home = empty.file("");
  KeptVariable keep_profile("USERPROFILE"), keep_home("HOME"), keep_one_drive("OneDrive");
  test::set_environment_variable("USERPROFILE", home);
  test::set_environment_variable("HOME", home);
  test::set_environment_variable("OneDrive", std::nullopt);
  if (const auto found = analysis::find_telemetry_dir()) {
    GTEST_SKIP() << "this system's own Documents folder has a telemetry folder: " << *found;
  }
  const test::CapturedRun run = test::run_captured(test::tool_path("re-vaz"), {"ibt-lag"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: no encontr\u00e9 Documentos\\iRacing\\telemetry; us\u00e1 --dir\n");
}

#ifdef _WIN32
// re-vaz run straight from the test, so that it can be ended: under Wine no program can send
// another one a console Ctrl+C.
class TerminableProgram {
 public:
  TerminableProgram(const std::string& program, const std::vector<std::string>& args, const std::string& out_path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    out_ = CreateFileW(fs_path(out_path).wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + out_path);
    std::wstring command = L"\"" + fs_path(program).make_preferred().wstring() + L"\"";
    for (const std::string& arg : args) command += L" \"" + fs_path(arg).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_;
    startup.hStdError = out_;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process_)) {
      CloseHandle(out_);
      throw std::runtime_error("cannot start " + program);
    }
  }
  ~TerminableProgram() {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    CloseHandle(out_);
  }
  TerminableProgram(const TerminableProgram&) = delete;
  TerminableProgram& operator=(const TerminableProgram&) = delete;

  bool running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

 private:
  HANDLE out_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process_{};
};
#endif

// The simulator keeps the .ibt it writes open without sharing: the command names the file once
// as locked, waits, and summarises it once it is let go, without ever following it.
TEST(IbtLagLockedEndToEnd, ALockedFileIsReportedOnceThenReleasedAndSummarised) {
#ifndef _WIN32
  GTEST_SKIP() << "only Windows opens a file without sharing it";
#else
  test::TempDir dir;
  const std::string telemetry = dir.file("telemetry");
  ASSERT_TRUE(platform::create_folders(telemetry));
  const std::string path = platform::path_in_folder(telemetry, "tsukuba_live.ibt");
  test::write_file(path, test::read_data("tsukuba-formulavee-2laps.ibt"));
  // Last written 25 s ago: fresh enough to be tried, and stale by the time it is let go, so that
  // no pass can find it openable on its way to the newest file and follow it instead.
  std::filesystem::last_write_time(fs_path(path), std::filesystem::file_time_type::clock::now() - 25s);
  const auto stale_from = std::chrono::steady_clock::now() + 6s;
  const std::string ready = dir.file("held");
  auto holder = std::make_unique<test::ChildProcess>(test::tool_path("exclusive_holder"),
                                                     std::vector<std::string>{path, ready});
  ASSERT_TRUE(test::wait_for_file(ready, 20s)) << "exclusive_holder did not start";

  const std::string out_file = dir.file("ibt-lag.out");
  TerminableProgram program(test::tool_path("re-vaz"), {"ibt-lag", "--dir", telemetry}, out_file);
  auto wait_for = [&](const std::string& needle) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (read_text(out_file).find(needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline || !program.running()) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  };
  ASSERT_TRUE(wait_for("Espero a que se cierre")) << read_text(out_file);
  std::this_thread::sleep_until(stale_from);  // more passes find it still locked
  EXPECT_TRUE(holder->finish()) << "exclusive_holder failed";
  holder.reset();
  ASSERT_TRUE(wait_for(" kPa al cerrar\n   RR: ")) << read_text(out_file);
  std::this_thread::sleep_for(1500ms);  // and a few more find it released
  const std::string text = read_text(out_file);

  auto summary = summarize_released_ibt(path, [](const std::string& p) { return platform::File::open_read(p); });
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->size(), 5u);
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 11u) << text;  // nothing more: the released file is never followed
  EXPECT_EQ(text.rfind(banner(telemetry), 0), 0u) << text;
  // Wine's Restart Manager names nobody; Windows' names the holder.
  const std::regex locked(
      "\U0001F512 tsukuba_live\\.ibt est\u00e1 bloqueado mientras se escribe\\. Lo tiene abierto: "
      "(\\(desconocido\\)|.*exclusive_holder.*)");
  EXPECT_TRUE(std::regex_match(lines[3], locked)) << lines[3];
  EXPECT_EQ(lines[4], "   Espero a que se cierre (al volver al box o, en modo experimental, al terminar la vuelta).");
  const std::regex released(
      "\u2714 tsukuba_live\\.ibt liberado \\(\\d+\\.\\d s despu\u00e9s de su \u00faltima escritura; "
      "esper\u00e9 \\d+ s\\)");
  EXPECT_TRUE(std::regex_match(lines[5], released)) << lines[5];
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[6 + i], "   " + (*summary)[i]);
#endif
}

}  // namespace
}  // namespace revaz::app
