/*
 * Keeps the 32 bytes unchanged and decodes fields on demand at fixed little-endian offsets: an
 * int64 at 0, doubles at 8 and 16, and int32s at 24 and 28, which together fill all 32 bytes.
 */
#include "sdk/disk_sub_header.h"

#include <algorithm>

#include "platform/little_endian.h"

namespace revaz::sdk {

using platform::load_le;

SdkResult<DiskSubHeader> DiskSubHeader::parse(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSize) return platform::unexpected(SdkError::too_short(kSize, bytes.size()));
  DiskSubHeader d;
  // Bytes beyond the first 32 are ignored, and nothing in the copied bytes is checked.
  std::copy_n(bytes.begin(), kSize, d.bytes.begin());
  return d;
}

int64_t DiskSubHeader::sessionStartDate() const { return load_le<int64_t>(bytes.data() + 0); }
double DiskSubHeader::sessionStartTime() const { return load_le<double>(bytes.data() + 8); }
double DiskSubHeader::sessionEndTime() const { return load_le<double>(bytes.data() + 16); }
int32_t DiskSubHeader::sessionLapCount() const { return load_le<int32_t>(bytes.data() + 24); }
int32_t DiskSubHeader::sessionRecordCount() const { return load_le<int32_t>(bytes.data() + 28); }

}  // namespace revaz::sdk
