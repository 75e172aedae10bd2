// bests_saver DATA_DIR CAR TRACK N_SAVES SEED [--threads T]
// Saves the seeded records 0 to N_SAVES - 1 of bests_laps.h for (CAR, TRACK) into the bests store
// under DATA_DIR, one save_bests each, from T threads at once (record i from thread i mod T).
// Prints one line per save as it ends, flushed at once so that a test killing the program knows
// which saves had finished: "ok INDEX SUM" (SUM the saved lap's sector sum) or
// "fail INDEX MESSAGE". A thread whose save failed pauses up to 5 ms (seeded) before its next
// one, so that savers finding the lock taken do not run through all their saves while one save
// is being written. Before the first save it says "saving" on the standard error, so that a test
// can time a kill from when the saves begin rather than from the program's start. Exits 0 when
// every save was attempted, 2 on bad arguments.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/bests/bests_files.h"
#include "support/bests_laps.h"

namespace {

std::mutex g_output;

void report(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_output);
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && !(argc == 8 && std::string(argv[6]) == "--threads")) {
    std::fprintf(stderr, "usage: bests_saver DATA_DIR CAR TRACK N_SAVES SEED [--threads T]\n");
    return 2;
  }
  const std::string data_dir = argv[1];
  const std::string car = argv[2];
  const std::string track = argv[3];
  const uint32_t saves = static_cast<uint32_t>(std::stoul(argv[4]));
  const uint32_t seed = static_cast<uint32_t>(std::stoul(argv[5]));
  const uint32_t threads = argc == 8 ? static_cast<uint32_t>(std::stoul(argv[7])) : 1;
  if (threads == 0) {
    std::fprintf(stderr, "bests_saver: --threads must be at least 1\n");
    return 2;
  }

  auto save_share = [&](uint32_t first) {
    std::mt19937 random(seed * 31 + first);
    for (uint32_t index = first; index < saves; index += threads) {
      const revaz::analysis::Bests record = revaz::test::bests_lap_record(car, track, seed, index);
      auto saved = revaz::analysis::save_bests(data_dir, record);
      char sum[64];
      std::snprintf(sum, sizeof sum, "%.17g", revaz::test::sector_sum(record.bestLap));
      if (saved) {
        report("ok " + std::to_string(index) + " " + sum + "\n");
      } else {
        report("fail " + std::to_string(index) + " " + saved.error().message() + "\n");
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
      }
    }
  };
  std::fputs("saving\n", stderr);
  std::fflush(stderr);
  std::vector<std::thread> running;
  for (uint32_t t = 1; t < threads; ++t) running.emplace_back(save_share, t);
  save_share(0);
  for (std::thread& thread : running) thread.join();
  return 0;
}
