/*
 * Builds synthetic .ibt byte images for reader tests. The IbtFile fields hold the header values,
 * the descriptors, the session text, the records and any trailing bytes, and bytes() writes them
 * out in file order, working out each offset from the sizes of the parts before it. Static helpers
 * make records that match the four-channel default layout. get_i32 and put_i32 read and patch
 * 32-bit fields at fixed byte positions in host byte order.
 */
#include "support/ibt_file.h"

#include <cstring>

#include "sdk/disk_sub_header.h"
#include "sdk/sdk_header.h"

namespace revaz::test {

sdk::VarHeader var(const std::string& name, sdk::VarType type, uint64_t offset, uint64_t count) {
  sdk::VarHeader v;
  v.name = name;
  v.type = type;
  v.offset = offset;
  v.count = count;
  return v;
}

std::vector<sdk::VarHeader> IbtFile::default_vars() {
  return {var("SessionTick", sdk::VarType::Int, 0), var("Speed", sdk::VarType::Float, 4),
          var("LapDist", sdk::VarType::Float, 8), var("Lap", sdk::VarType::Int, 12)};
}

// Sixteen bytes at the offsets default_vars declares. memcpy stores each value in host byte order.
std::vector<uint8_t> IbtFile::record(uint32_t tick, float speed, float lap_dist, int32_t lap) {
  std::vector<uint8_t> bytes(16);
  std::memcpy(bytes.data(), &tick, 4);
  std::memcpy(bytes.data() + 4, &speed, 4);
  std::memcpy(bytes.data() + 8, &lap_dist, 4);
  std::memcpy(bytes.data() + 12, &lap, 4);
  return bytes;
}

std::vector<std::vector<uint8_t>> IbtFile::records_from(uint32_t first_tick, size_t n) {
  std::vector<std::vector<uint8_t>> out;
  for (size_t i = 0; i < n; ++i) {
    // Record i gets tick first_tick + i, speed 10 + i, lap distance 3.5 × i and lap 1. For
    // example, i = 2 gives speed 12 and lap distance 7.
    out.push_back(record(first_tick + static_cast<uint32_t>(i), 10.0f + static_cast<float>(i), 3.5f * i, 1));
  }
  return out;
}

uint64_t IbtFile::session_offset() const {
  // The session text follows the descriptor table directly. With the four default descriptors it
  // starts at header size + sub-header size + 4 × descriptor size.
  return sdk::SdkHeader::kSize + sdk::DiskSubHeader::kSize + vars.size() * sdk::VarHeader::kSize;
}

uint64_t IbtFile::data_offset() const { return session_offset() + session.size() + gap_before_data; }

std::vector<uint8_t> IbtFile::bytes() const {
  sdk::SdkHeader h;
  h.ver = 2;
  h.status = 1;
  h.tickRate = tick_rate;
  h.sessionInfoUpdate = session_update;
  h.sessionInfoLen = static_cast<int32_t>(session.size());
  h.sessionInfoOffset = static_cast<int32_t>(session_offset());
  h.numVars = static_cast<int32_t>(vars.size());
  h.varHeaderOffset = sdk::SdkHeader::kSize + sdk::DiskSubHeader::kSize;
  h.numBuf = 1;
  h.bufLen = buf_len;
  // Slot 0 shows a tick count of 1 when there is at least one record and 0 when there are none.
  h.varBuf[0].tickCount = records.empty() ? 0 : 1;
  h.varBuf[0].bufOffset = static_cast<int32_t>(data_offset());

  const auto header = h.to_bytes();
  std::vector<uint8_t> out(header.begin(), header.end());
  // The sub-header is all zero bytes except the record count. put_i32 needs those bytes to exist,
  // so the resize must come first.
  out.resize(out.size() + sdk::DiskSubHeader::kSize);
  put_i32(out, ibt_at::kRecordCount, static_cast<int32_t>(records.size()));
  for (const auto& v : vars) {
    const auto b = v.to_bytes();
    out.insert(out.end(), b.begin(), b.end());
  }
  out.insert(out.end(), session.begin(), session.end());
  // The gap is zero-filled, which keeps the records at data_offset().
  out.resize(out.size() + gap_before_data);
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  // The tail comes after the whole records and is counted neither in the record count nor in
  // tickCount.
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// at + 4 must not exceed bytes.size().
int32_t get_i32(const std::vector<uint8_t>& bytes, size_t at) {
  int32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

void put_i32(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

}  // namespace revaz::test
