// DiskSubHeader: the 32 bytes after the SdkHeader of a disk telemetry file, kept unchanged.
// The accessors read its fields for the disk-file readers; nothing in it is checked.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sdk/sdk_error.h"

namespace revaz::sdk {

struct DiskSubHeader {
  static constexpr size_t kSize = 32;
  std::array<uint8_t, kSize> bytes{};

  // TooShort {32, got} below 32 bytes; otherwise the first 32 bytes.
  static SdkResult<DiskSubHeader> parse(std::span<const uint8_t> bytes);

  int64_t sessionStartDate() const;    // Unix seconds, byte 0
  double sessionStartTime() const;     // byte 8
  double sessionEndTime() const;       // byte 16
  int32_t sessionLapCount() const;     // byte 24
  int32_t sessionRecordCount() const;  // byte 28

  bool operator==(const DiskSubHeader&) const = default;
};

}  // namespace revaz::sdk
