// ibt_appender SOURCE TARGET FROM SEED
// Plays the simulator writing a telemetry file: appends the bytes of SOURCE from offset FROM on
// to the end of TARGET at 60 Hz, in pieces of random size (a seeded sequence) that often end in
// the middle of a record. Each piece is handed to the system before the next one.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/test_data.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: ibt_appender SOURCE TARGET FROM SEED\n");
    return 2;
  }
  std::ifstream in(revaz::test::fs_path(argv[1]), std::ios::binary);
  const std::vector<char> source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t from = std::stoull(argv[3]);
  if (!in.is_open() || from > source.size()) {
    std::fprintf(stderr, "ibt_appender: cannot read %s from %zu\n", argv[1], from);
    return 1;
  }
  std::ofstream out(revaz::test::fs_path(argv[2]), std::ios::binary | std::ios::app);
  if (!out) {
    std::fprintf(stderr, "ibt_appender: cannot open %s\n", argv[2]);
    return 1;
  }
  std::mt19937 rng(static_cast<uint32_t>(std::stoul(argv[4])));
  std::uniform_int_distribution<size_t> piece(1, 3000);
  const auto period = std::chrono::microseconds(16'667);
  auto due = std::chrono::steady_clock::now();
  for (size_t at = from; at < source.size();) {
    const size_t n = std::min(piece(rng), source.size() - at);
    out.write(source.data() + at, static_cast<std::streamsize>(n));
    out.flush();
    if (!out) {
      std::fprintf(stderr, "ibt_appender: write failed\n");
      return 1;
    }
    at += n;
    due += period;
    std::this_thread::sleep_until(due);
  }
  return 0;
}
