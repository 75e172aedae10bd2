/*
 * Each SdkError factory gives two texts: message() for users and debug(), a structured form in
 * which strings are quoted and escaped. Only a windows error carries a cause, made of the OS
 * message followed by the code in hex, or the code alone when the message is empty.
 */
#include "sdk/sdk_error.h"

#include <gtest/gtest.h>

namespace revaz::sdk {
namespace {

struct ErrorCase {
  SdkError error;
  const char* message;
  const char* debug;
};

TEST(SdkError, TextsAndDebugForms) {
  // Codes print as 0x followed by eight uppercase hex digits, as in 0x8007001F.
  const platform::OsError not_found{0x80070002u, "The system cannot find the file specified."};
  // The Yaml case shows message() keeping quotes and newlines raw while debug() escapes them;
  // unknown_var_type prints negative values with their sign.
  const ErrorCase cases[] = {
      {SdkError::too_short(112, 40), "buffer too short: need 112 bytes, got 40", "TooShort { needed: 112, got: 40 }"},
      {SdkError::unknown_var_type(9), "unknown variable type 9", "UnknownVarType(9)"},
      {SdkError::unknown_var_type(-1), "unknown variable type -1", "UnknownVarType(-1)"},
      {SdkError::invalid_field("numVars", -1), "invalid header field numVars: -1",
       "InvalidField { field: \"numVars\", value: -1 }"},
      {SdkError::yaml_error("bad \"x\"\nline"), "invalid session info YAML: bad \"x\"\nline",
       "Yaml(\"bad \\\"x\\\"\\nline\")"},
      {SdkError::windows(not_found),
       "windows error: The system cannot find the file specified. (0x80070002)",
       "Windows(Error { code: HRESULT(0x80070002), message: \"The system cannot find the file specified.\" })"},
      // Without a system message the code stands alone, without parentheses.
      {SdkError::windows(platform::OsError{0x80004005u, ""}), "windows error: 0x80004005",
       "Windows(Error { code: HRESULT(0x80004005), message: \"\" })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

// The other kinds return an empty cause list.
TEST(SdkError, OnlyWindowsHasACause) {
  EXPECT_TRUE(SdkError::too_short(1, 0).causes().empty());
  EXPECT_TRUE(SdkError::yaml_error("x").causes().empty());
  const auto causes = SdkError::windows(platform::OsError{0x80070002u, "gone"}).causes();
  ASSERT_EQ(causes.size(), 1u);
  EXPECT_EQ(causes[0], "gone (0x80070002)");
  EXPECT_EQ(SdkError::windows(platform::OsError{0x8007001Fu, ""}).causes(), std::vector<std::string>{"0x8007001F"});
}

}  // namespace
}  // namespace revaz::sdk
