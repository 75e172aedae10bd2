// IbtTail: follows an .ibt file that the simulator is still writing. Yields its layout and
// session text, then every sample record once it is complete on disk, starting at the newest
// record complete at open so the consumer sees the present rather than the whole history.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/file.h"
#include "recording/stream_event.h"
#include "sdk/layout.h"
#include "sdk/var_ref.h"

namespace revaz::recording {

class IbtTail {
 public:
  // Reads the header, the descriptors and the session text once; later changes to them are not
  // seen. On error nothing stays open.
  static RecordResult<IbtTail> open(const std::string& path);

  // The next event; nothing when no new record is complete yet (ask again later). Never ends on
  // its own. After an error the next call polls again from the record that failed.
  NextEvent next_event();
  // Queues every record completed since the last one read.
  RecordResult<void> poll();
  // Complete records in the file now, from its size asked of the open handle on every call.
  RecordResult<uint64_t> record_count() const;

  const std::string& path() const { return path_; }

 private:
  IbtTail(std::string path, platform::File file) : path_(std::move(path)), file_(std::move(file)) {}

  std::string path_;
  platform::File file_;
  std::deque<StreamEvent> pending_;
  sdk::SharedLayout layout_;
  sdk::VarRef tick_var_ = sdk::VarRef::absent();
  uint64_t data_offset_ = 0;
  uint64_t next_record_ = 0;
};

}  // namespace revaz::recording
