// IbtReader: a finished .ibt telemetry file, validated at open and then replayed as one Layout
// event, one SessionInfo event and one Frame per complete sample record. Frames are slices of
// the block reader's read-ahead window, never copies.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file.h"
#include "recording/ibt/file_source.h"
#include "recording/stream_event.h"
#include "sdk/disk_sub_header.h"
#include "sdk/layout.h"
#include "sdk/var_header.h"

namespace revaz::recording {

class IbtReader {
 public:
  static constexpr int32_t kMaxTickRate = 10'000;
  static constexpr int32_t kMaxVars = 4'096;
  static constexpr int32_t kMaxLength = 64 << 20;  // bufLen and sessionInfoLen
  // Without SessionTick a frame's tick is its record ordinal, which must fit a signed 32-bit
  // tick as the simulator counts them (0 to 2^31).
  static constexpr uint64_t kMaxOrdinalRecords = uint64_t{1} << 31;

  // Takes the file over; on error it is closed. Reads the whole file once to index the ticks.
  static RecordResult<IbtReader> open(platform::File file);

  // Layout, then session info, then one frame per complete record; nothing at the end (and
  // after it). A failed read returns the error and the same record is tried again next time.
  NextEvent next_event();

  const sdk::SharedLayout& layout() const { return layout_; }
  const SharedText& session_text() const { return session_text_; }
  uint32_t session_counter() const { return session_counter_; }
  const sdk::DiskSubHeader& disk_sub_header() const { return disk_sub_header_; }
  uint64_t record_count() const { return ticks_.size(); }
  // The bytes after the data offset are not a whole number of records.
  bool truncated() const { return truncated_; }

 private:
  enum class Stage : uint8_t { LayoutPending, SessionInfoPending, Records };

  explicit IbtReader(FileSource file) : file_(std::move(file)) {}

  FileSource file_;
  std::vector<uint32_t> ticks_;  // one per complete record
  sdk::SharedLayout layout_;
  SharedText session_text_;
  sdk::DiskSubHeader disk_sub_header_;
  uint64_t data_offset_ = 0;
  uint64_t cursor_ = 0;
  uint32_t session_counter_ = 0;
  bool truncated_ = false;
  Stage stage_ = Stage::LayoutPending;
};

// Every descriptor must lie inside a sample of sample_len bytes, count at least one element and
// have a non-empty name seen nowhere else in the table; otherwise "invalid or duplicate variable
// descriptor".
RecordResult<sdk::SharedLayout> build_ibt_layout(std::vector<sdk::VarHeader> vars, int32_t tick_rate,
                                                 uint64_t sample_len);

}  // namespace revaz::recording
