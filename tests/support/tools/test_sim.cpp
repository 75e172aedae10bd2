// test_sim: publishes telemetry like the simulator, for tests that read it from another process.
//
//   test_sim (--image FILE | --ibt FILE) [--prefix P] [--hz N] [--no-event] [--ready FILE]
//            [--session-capacity BYTES] [--max-buf-len BYTES] [--num-buf N]
//
// --image publishes a live-memory image as it is; --ibt builds one from a disk telemetry file.
// --prefix names the objects (default: REVAZ_SHM_PREFIX). --hz ticks that many times a second
// (default 60; 0 ticks only on command). --no-event creates the mapping without its event.
// --ready creates FILE once everything is published. The last three options shape an --ibt image.
//
// Then one command per line on standard input:
//   tick [N]                    publish N ticks now (default 1)
//   set-session FILE            the file's bytes become the session-info text
//   disconnect | connect        clear or set the connected bit (ticks then only signal)
//   pause | resume              stop or restart the timed ticks
//   set-layout NUMVARS BUFLEN   publish a new layout
//   sync FILE                   create FILE once every earlier command is done
//   quit                        end; so does the end of the input
// Exit status 0, or 1 after an error (printed on standard error).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "support/test_data.h"
#include "support/test_simulator.h"

namespace {

using revaz::test::TestSimulator;

struct Args {
  std::string image, ibt, prefix, ready;
  int hz = 60;
  bool with_event = true;
  revaz::test::IbtImageOptions ibt_options;
};

Args parse_args(int argc, char** argv) {
  Args a;
  if (const char* env = std::getenv("REVAZ_SHM_PREFIX")) a.prefix = env;
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(opt + " needs a value");
      return argv[++i];
    };
    if (opt == "--image") a.image = value();
    else if (opt == "--ibt") a.ibt = value();
    else if (opt == "--prefix") a.prefix = value();
    else if (opt == "--hz") a.hz = std::stoi(value());
    else if (opt == "--no-event") a.with_event = false;
    else if (opt == "--ready") a.ready = value();
    else if (opt == "--session-capacity") a.ibt_options.session_capacity = std::stoull(value());
    else if (opt == "--max-buf-len") a.ibt_options.max_buf_len = std::stoi(value());
    else if (opt == "--num-buf") a.ibt_options.num_buf = std::stoi(value());
    else throw std::runtime_error("unknown option " + opt);
  }
  if (a.image.empty() == a.ibt.empty()) throw std::runtime_error("give one of --image and --ibt");
  if (a.hz < 0 || a.hz > 1000) throw std::runtime_error("--hz outside 0 to 1000");
  return a;
}

// Creates the file under another name first and renames it, so that a test that sees it appear
// finds it closed (Windows refuses to remove a file that is still open).
void touch(const std::string& path) {
  std::string part = path + ".part";
  {
    std::ofstream out(part);
    if (!out) throw std::runtime_error("cannot create " + part);
  }
  std::filesystem::rename(part, path);
}

// Applies one command; false for quit.
bool run_command(const std::string& line, TestSimulator& sim, bool& paused) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd.empty()) return true;
  if (cmd == "quit") return false;
  if (cmd == "tick") {
    int n = 1;
    in >> n;
    for (int i = 0; i < n; ++i) sim.tick();
  } else if (cmd == "set-session") {
    std::string path;
    in >> path;
    std::vector<uint8_t> text = revaz::test::read_file(path);
    sim.set_session_text(text);
  } else if (cmd == "disconnect" || cmd == "connect") {
    sim.set_connected(cmd == "connect");
  } else if (cmd == "pause" || cmd == "resume") {
    paused = cmd == "pause";
  } else if (cmd == "set-layout") {
    int32_t num_vars = -1, buf_len = -1;
    in >> num_vars >> buf_len;
    sim.set_layout(num_vars, buf_len);
  } else if (cmd == "sync") {
    std::string path;
    in >> path;
    touch(path);
  } else {
    throw std::runtime_error("unknown command " + cmd);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Args args = parse_args(argc, argv);
    revaz::test::SimImage image = args.image.empty() ? revaz::test::image_from_ibt(args.ibt, args.ibt_options)
                                                     : revaz::test::load_memory_image(args.image);
    TestSimulator sim(std::move(image), TestSimulator::Options{args.prefix, args.with_event});

    std::mutex mutex;  // guards sim and paused between the ticker and the commands
    std::condition_variable stop_cv;
    bool paused = false;
    bool stop = false;
    std::thread ticker;
    if (args.hz > 0) {
      ticker = std::thread([&] {
        const auto period = std::chrono::nanoseconds(1'000'000'000 / args.hz);
        auto next = std::chrono::steady_clock::now() + period;
        std::unique_lock lock(mutex);
        while (!stop_cv.wait_until(lock, next, [&] { return stop; })) {
          if (!paused) sim.tick();
          next += period;
        }
      });
    }
    if (!args.ready.empty()) touch(args.ready);

    std::string error;
    std::string line;
    while (std::getline(std::cin, line)) {
      std::lock_guard lock(mutex);
      try {
        if (!run_command(line, sim, paused)) break;
      } catch (const std::exception& e) {
        error = e.what();
        break;
      }
    }
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    stop_cv.notify_all();
    if (ticker.joinable()) ticker.join();
    if (!error.empty()) {
      std::cerr << "test_sim: " << error << "\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "test_sim: " << e.what() << "\n";
    return 1;
  }
}
