/*
 * Decodes and encodes the 112-byte header at fixed little-endian offsets. Ten int32 fields sit at
 * bytes 0 to 36, then come four 16-byte slots from byte 48, whose first 8 bytes hold tickCount and
 * bufOffset. parse reads every field before checking any, and to_bytes writes the same offsets
 * back.
 */
#include "sdk/sdk_header.h"

#include <string_view>
#include <utility>

#include "platform/little_endian.h"

namespace revaz::sdk {

using platform::load_le;
using platform::store_le;

namespace {
constexpr size_t kSlotStart = 48;
// Slot k starts at 48 + 16k. The last slot, k = 3, starts at 96 and ends at 112, which is kSize.
constexpr size_t kSlotSize = 16;
}  // namespace

SdkResult<SdkHeader> SdkHeader::parse(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSize) return platform::unexpected(SdkError::too_short(kSize, bytes.size()));
  const uint8_t* p = bytes.data();
  SdkHeader h;
  h.ver = load_le<int32_t>(p + 0);
  h.status = load_le<int32_t>(p + 4);
  h.tickRate = load_le<int32_t>(p + 8);
  h.sessionInfoUpdate = load_le<int32_t>(p + 12);
  h.sessionInfoLen = load_le<int32_t>(p + 16);
  h.sessionInfoOffset = load_le<int32_t>(p + 20);
  h.numVars = load_le<int32_t>(p + 24);
  h.varHeaderOffset = load_le<int32_t>(p + 28);
  h.numBuf = load_le<int32_t>(p + 32);
  h.bufLen = load_le<int32_t>(p + 36);
  // All four slots are read whatever numBuf says.
  for (size_t k = 0; k < h.varBuf.size(); ++k) {
    const uint8_t* slot = p + kSlotStart + kSlotSize * k;
    h.varBuf[k].tickCount = load_le<int32_t>(slot);
    h.varBuf[k].bufOffset = load_le<int32_t>(slot + 4);
  }

  // The order of these checks decides which error a header with several bad fields reports.
  const std::pair<std::string_view, int32_t> non_negative[] = {
      {"numVars", h.numVars},
      {"varHeaderOffset", h.varHeaderOffset},
      {"numBuf", h.numBuf},
      {"bufLen", h.bufLen},
      {"sessionInfoLen", h.sessionInfoLen},
      {"sessionInfoOffset", h.sessionInfoOffset},
  };
  // The first negative field in the list is the one reported.
  for (const auto& [field, value] : non_negative) {
    if (value < 0) return platform::unexpected(SdkError::invalid_field(field, value));
  }
  // Checked after the sign checks, so numBuf = -1 is reported as negative and numBuf = 5 as above
  // the limit.
  if (h.numBuf > kMaxBufs) return platform::unexpected(SdkError::invalid_field("numBuf", h.numBuf));
  return h;
}

std::array<uint8_t, SdkHeader::kSize> SdkHeader::to_bytes() const {
  // Zero-filled, so bytes 40 to 47 and the last 8 bytes of each slot come out as zero.
  std::array<uint8_t, kSize> out{};
  uint8_t* p = out.data();
  store_le(p + 0, ver);
  store_le(p + 4, status);
  store_le(p + 8, tickRate);
  store_le(p + 12, sessionInfoUpdate);
  store_le(p + 16, sessionInfoLen);
  store_le(p + 20, sessionInfoOffset);
  store_le(p + 24, numVars);
  store_le(p + 28, varHeaderOffset);
  store_le(p + 32, numBuf);
  store_le(p + 36, bufLen);
  for (size_t k = 0; k < varBuf.size(); ++k) {
    uint8_t* slot = p + kSlotStart + kSlotSize * k;
    store_le(slot, varBuf[k].tickCount);
    store_le(slot + 4, varBuf[k].bufOffset);
  }
  return out;
}

}  // namespace revaz::sdk
