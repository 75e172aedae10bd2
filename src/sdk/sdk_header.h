// SdkHeader: the simulator's 112-byte telemetry header, heading the live shared memory, every
// disk telemetry file and the layout record of a recording. Little-endian on the wire.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sdk/sdk_error.h"

namespace revaz::sdk {

struct VarBuf {
  int32_t tickCount = 0;
  int32_t bufOffset = 0;
  bool operator==(const VarBuf&) const = default;
};

struct SdkHeader {
  static constexpr size_t kSize = 112;
  static constexpr int32_t kMaxBufs = 4;

  int32_t ver = 0;
  int32_t status = 0;             // bit 0: the simulator is connected and publishing
  int32_t tickRate = 0;
  int32_t sessionInfoUpdate = 0;
  int32_t sessionInfoLen = 0;
  int32_t sessionInfoOffset = 0;
  int32_t numVars = 0;
  int32_t varHeaderOffset = 0;
  int32_t numBuf = 0;
  int32_t bufLen = 0;
  std::array<VarBuf, 4> varBuf{};  // all four slots, whatever numBuf says

  // Decodes the first 112 bytes: TooShort, or InvalidField for a negative size/offset field or
  // numBuf above 4.
  static SdkResult<SdkHeader> parse(std::span<const uint8_t> bytes);
  // Exactly 112 bytes; reserved bytes written as zero.
  std::array<uint8_t, kSize> to_bytes() const;

  bool operator==(const SdkHeader&) const = default;
};

}  // namespace revaz::sdk
