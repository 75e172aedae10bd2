// What the user reads when a command fails.
#include "app/error_report.h"

#include <gtest/gtest.h>

#include "recording/record_error.h"

namespace revaz::app {
namespace {

TEST(ErrorReport, ShowsTheMessageAndItsCauses) {
  struct Case {
    AppError error;
    const char* text;
  };
  const Case cases[] = {
      {AppError("invalid tlrc file: bad magic"), "Error: invalid tlrc file: bad magic\n"},
      {AppError("no pude abrir x.tlrc", {"No such file or directory (os error 2)"}),
       "Error: no pude abrir x.tlrc\n\nCaused by:\n    No such file or directory (os error 2)\n"},
      {AppError("top", {"middle", "bottom"}), "Error: top\n\nCaused by:\n    0: middle\n    1: bottom\n"},
      // Numbers are right-aligned in five characters, so a two-digit number takes one more.
      {AppError("m", {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"}),
       "Error: m\n\nCaused by:\n    0: c0\n    1: c1\n    2: c2\n    3: c3\n    4: c4\n    5: c5\n    6: c6\n"
       "    7: c7\n    8: c8\n    9: c9\n   10: c10\n"},
      // A cause of several lines continues under its first line, empty lines included.
      {AppError("m", {"first\nsecond"}), "Error: m\n\nCaused by:\n    first\n    second\n"},
      {AppError("m", {"a\nb", "c\n\nd"}), "Error: m\n\nCaused by:\n    0: a\n       b\n    1: c\n       \n       d\n"},
      // The message itself is shown as it is.
      {AppError("two\nlines", {}), "Error: two\nlines\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_report(c.error), c.text);
}

TEST(ErrorReport, ContextPutsThePreviousMessageFirstAmongTheCauses) {
  const AppError io = AppError::from(platform::IoError{2, "No such file or directory"});
  EXPECT_EQ(io.message(), "No such file or directory (os error 2)");
  EXPECT_TRUE(io.causes().empty());

  const AppError wrapped = AppError("inner", {"c1", "c2"}).context("outer");
  EXPECT_EQ(wrapped.message(), "outer");
  EXPECT_EQ(wrapped.causes(), (std::vector<std::string>{"inner", "c1", "c2"}));
}

TEST(ErrorReport, SubsystemErrorsKeepTheirChain) {
  // Format errors have no cause: no "Caused by:" section.
  const auto checksum = AppError::from(recording::RecordError::checksum(recording::kTlrcFormat, 16));
  EXPECT_EQ(error_report(checksum), "Error: checksum mismatch in tlrc file at byte 16\n");

  const auto windows = AppError::from(recording::RecordError(
      sdk::SdkError::windows(platform::OsError{0x80070002u, "The system cannot find the file specified."})));
  EXPECT_EQ(error_report(windows),
            "Error: windows error: The system cannot find the file specified. (0x80070002)\n\nCaused by:\n"
            "    The system cannot find the file specified. (0x80070002)\n");
}

}  // namespace
}  // namespace revaz::app
