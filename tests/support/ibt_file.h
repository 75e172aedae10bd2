// Small synthetic .ibt files for the readers' tests: header, sub-header, descriptor table,
// session text and records, laid out in that order. Tests change fields of the builder or patch
// the bytes it produces to make each fault they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/var_header.h"

namespace revaz::test {

// Byte positions of the header fields that tests patch.
namespace ibt_at {
inline constexpr size_t kTickRate = 8;
inline constexpr size_t kSessionInfoLen = 16;
inline constexpr size_t kSessionInfoOffset = 20;
inline constexpr size_t kNumVars = 24;
inline constexpr size_t kVarHeaderOffset = 28;
inline constexpr size_t kNumBuf = 32;
inline constexpr size_t kBufLen = 36;
inline constexpr size_t kDataOffset = 52;  // bufOffset of buffer slot 0
inline constexpr size_t kRecordCount = 140;
}  // namespace ibt_at

sdk::VarHeader var(const std::string& name, sdk::VarType type, uint64_t offset, uint64_t count = 1);

struct IbtFile {
  // SessionTick (int at 0), Speed (float at 4), LapDist (float at 8), Lap (int at 12).
  std::vector<sdk::VarHeader> vars = default_vars();
  std::string session = "---\nWeekendInfo:\n TrackName: test ring\n...\n";
  int32_t buf_len = 16;
  int32_t tick_rate = 60;
  int32_t session_update = 5;
  uint64_t gap_before_data = 0;     // zero bytes between the session text and the records
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint8_t> tail;        // bytes of a record still being written

  static std::vector<sdk::VarHeader> default_vars();
  // A record of the default layout.
  static std::vector<uint8_t> record(uint32_t tick, float speed = 0, float lap_dist = 0, int32_t lap = 0);
  // n records of the default layout with ticks first_tick, first_tick + 1, ...
  static std::vector<std::vector<uint8_t>> records_from(uint32_t first_tick, size_t n);

  uint64_t session_offset() const;
  uint64_t data_offset() const;
  std::vector<uint8_t> bytes() const;
};

int32_t get_i32(const std::vector<uint8_t>& bytes, size_t at);
void put_i32(std::vector<uint8_t>& bytes, size_t at, int32_t value);

}  // namespace revaz::test
