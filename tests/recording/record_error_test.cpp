/*
 * Tests that each RecordError kind renders a fixed user message and a fixed debug form, and that
 * of the errors tried only a wrapped Windows SDK error reports a cause. Each error is checked
 * against a table row holding its expected message() and debug() text. Also tests that ByteBlock
 * slices, and a StreamEvent frame built from one, still read their bytes after the adopting block
 * is destroyed.
 */
#include "recording/record_error.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "recording/byte_block.h"
#include "recording/stream_event.h"

namespace revaz::recording {
namespace {

// One table row: the error built, then its expected message() and debug() strings.
struct ErrorCase {
  RecordError error;
  const char* message;
  const char* debug;
};

TEST(RecordError, TextsAndDebugForms) {
  const ErrorCase cases[] = {
      {RecordError::invalid_format(kTlrcFormat, "short chunk"), "invalid tlrc file: short chunk",
       "InvalidFormat { format: \"tlrc\", reason: \"short chunk\" }"},
      {RecordError::invalid_format(kIbtFormat, "meta: missing field `sim`"), "invalid ibt file: meta: missing field `sim`",
       "InvalidFormat { format: \"ibt\", reason: \"meta: missing field `sim`\" }"},
      {RecordError::unsupported_version(kTlrcFormat, 2), "unsupported tlrc version 2",
       "UnsupportedVersion { format: \"tlrc\", version: 2 }"},
      {RecordError::checksum(kTlrcFormat, 16), "checksum mismatch in tlrc file at byte 16",
       "Checksum { format: \"tlrc\", offset: 16 }"},
      // A compression failure: the library's message alone, no wrapping.
      {RecordError(platform::IoError::other("Unknown frame descriptor")), "Unknown frame descriptor",
       "Io(Custom { kind: Other, error: \"Unknown frame descriptor\" })"},
      {RecordError(platform::IoError{2, "No such file or directory"}), "No such file or directory (os error 2)",
       "Io(Os { code: 2, message: \"No such file or directory\" })"},
      {RecordError(sdk::SdkError::too_short(112, 100)), "buffer too short: need 112 bytes, got 100",
       "Sdk(TooShort { needed: 112, got: 100 })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(RecordError, OnlyAWrappedWindowsErrorHasACause) {
  for (const auto& e : {RecordError::invalid_format(kTlrcFormat, "x"), RecordError::unsupported_version(kTlrcFormat, 9),
                        RecordError::checksum(kTlrcFormat, 40), RecordError(platform::IoError::other("zstd")),
                        RecordError(sdk::SdkError::unknown_var_type(7))}) {
    EXPECT_TRUE(e.causes().empty()) << e.debug();
  }
  // The OS code is printed in hex after the system text, both in the message and in its single
  // cause.
  const RecordError windows(sdk::SdkError::windows(platform::OsError{0x80070005u, "Access is denied."}));
  EXPECT_EQ(windows.message(), "windows error: Access is denied. (0x80070005)");
  ASSERT_EQ(windows.causes().size(), 1u);
  EXPECT_EQ(windows.causes()[0], "Access is denied. (0x80070005)");
}

// The inner braces end the life of `whole`, so the slice and the frame must hold the shared
// storage themselves.
TEST(ByteBlock, SlicesAndEventsKeepTheirBytesAliveAfterTheOwnerIsGone) {
  StreamEvent frame;
  ByteBlock tail;
  {
    auto whole = ByteBlock::adopt(std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
    // slice takes an offset and a length: slice(4, 2) of 1..6 gives 5 and 6, and slice(1, 3) gives
    // 2, 3 and 4.
    tail = whole.slice(4, 2);
    frame = StreamEvent::frame(whole.slice(1, 3), 77);
    EXPECT_TRUE(tail.shares_storage_with(whole));
  }
  const auto* f = frame.get_if<StreamEvent::Frame>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->tick, 77u);
  EXPECT_EQ(std::vector<uint8_t>(f->sample.bytes().begin(), f->sample.bytes().end()), (std::vector<uint8_t>{2, 3, 4}));
  EXPECT_EQ(tail.data()[0], 5);
  EXPECT_EQ(tail.data()[1], 6);

  std::unique_ptr<uint8_t[]> raw(new uint8_t[3]{7, 8, 9});
  // The array holds three bytes but adopt is told 2, so size() is 2 and slice(1, 1) reads the
  // second byte, 8.
  const auto adopted = ByteBlock::adopt(std::move(raw), 2);  // only the first two bytes are content
  EXPECT_EQ(adopted.size(), 2u);
  EXPECT_EQ(adopted.slice(1, 1).data()[0], 8);
}

}  // namespace
}  // namespace revaz::recording
