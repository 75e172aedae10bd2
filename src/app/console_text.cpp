#include "app/console_text.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace revaz::app {

// fmt writes "nan" or "-nan"; the console shows every NaN as "NaN".
std::string fixed(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  return fmt::format("{:.{}f}", value, decimals);
}

std::string fixed_right(double value, int width, int decimals) {
  if (std::isnan(value)) return fmt::format("{:>{}}", "NaN", width);
  return fmt::format("{:>{}.{}f}", value, width, decimals);
}

double megabytes(uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

uint64_t whole_count(double value) {
  if (!(value > 0)) return 0;  // also NaN
  // 2^64 is exactly representable; anything at or above it saturates.
  if (value >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}

std::string hours_minutes_seconds(uint64_t seconds) {
  return fmt::format("{}h {:02}m {:02}s", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

namespace {
void write_all(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}
}  // namespace

void print_out(std::string_view text) { write_all(stdout, text); }
void print_err(std::string_view text) { write_all(stderr, text); }

}  // namespace revaz::app
