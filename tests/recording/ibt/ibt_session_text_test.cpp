/*
 * Checks decode_ibt_session_text against byte inputs, each paired with the exact text or error
 * message expected. Only the first line whose key is exactly "Encoding:", after spaces or tabs,
 * decides the decoding. The listed UTF-8 spellings keep the bytes but require them to be valid.
 * The listed Windows-1252 and ISO-8859-1 spellings, or no such line, map each byte through the
 * Windows-1252 table, and any other value fails.
 */
#include "recording/ibt/ibt_session_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace revaz::recording {
namespace {

// Converts each char to uint8_t, so bytes above 0x7F keep their value even where char is signed.
std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(IbtSessionText, EncodingLineDecidesTheDecoding) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string result;  // the text, or the error's message
  };
  // Also the result for an empty value, even when the key ends the text with no newline after it.
  const std::string unsupported = "invalid ibt file: unsupported session-info encoding";
  // The zero-byte case builds its string with an explicit length of 23 so the embedded zero and
  // the text after it reach the decoder.
  const Case cases[] = {
      {"no line: UTF-8 bytes read as Windows-1252", "Name: Mu\xC3\xB1oz\n", "Name: Mu\u00C3\u00B1oz\n"},
      {"no line: table bytes", "\x80\x81\xE9\x9F", "\u20AC\u0081\u00E9\u0178"},
      {"UTF-8", "Encoding: UTF-8\nName: Mu\xC3\xB1oz\n", "Encoding: UTF-8\nName: Mu\xC3\xB1oz\n"},
      {"UTF8", "Encoding: UTF8\n\xC3\xB1", "Encoding: UTF8\n\xC3\xB1"},
      {"UTF_8", "Encoding: UTF_8\n\xC3\xB1", "Encoding: UTF_8\n\xC3\xB1"},
      {"utf-8", "Encoding: utf-8\n\xC3\xB1", "Encoding: utf-8\n\xC3\xB1"},
      {"UTF-8 over invalid bytes", "Encoding: UTF-8\nName: Mu\xF1oz\n", "invalid ibt file: invalid UTF-8 session info"},
      {"CP1252 between blanks", "---\n \t Encoding:  CP1252 \r\n\xF1", "---\n \t Encoding:  CP1252 \r\n\u00F1"},
      {"ISO-8859-1", "Encoding: ISO-8859-1\n\x80", "Encoding: ISO-8859-1\n\u20AC"},
      {"ISO_8859_1", "Encoding:ISO_8859_1\n\xE9", "Encoding:ISO_8859_1\n\u00E9"},
      {"Windows-1252", "Encoding: Windows-1252\n\xC3\xB1", "Encoding: Windows-1252\n\u00C3\u00B1"},
      {"value in other case", "Encoding: utf8\n", unsupported},
      {"hyphen and underscore mixed", "Encoding: ISO-8859_1\n", unsupported},
      {"other letters", "Encoding: Latin1\n", unsupported},
      {"empty value", "Encoding:\n", unsupported},
      {"empty value at the end", "WeekendInfo:\n  Encoding:", unsupported},
      {"the first line decides", "Encoding: CP1252\nEncoding: UTF-8\n\xC3\xB1", "Encoding: CP1252\nEncoding: UTF-8\n\u00C3\u00B1"},
      {"blank before the colon is another key", "Encoding : UTF-8\n\xC3\xB1", "Encoding : UTF-8\n\u00C3\u00B1"},
      {"key in other case", "encoding: Latin1\n", "encoding: Latin1\n"},
      {"key inside a line", "Name: Encoding: Latin1\n", "Name: Encoding: Latin1\n"},
      {"vertical tab is not a blank", "\vEncoding: Latin1\n", "\vEncoding: Latin1\n"},
      {"text ends at the first zero byte", std::string("A: b\n\0Encoding: Latin1\n", 23), "A: b\n"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    auto decoded = decode_ibt_session_text(bytes_of(c.bytes));
    // One comparison covers both outcomes, so a case expecting text fails if an error comes back
    // instead.
    EXPECT_EQ(decoded ? *decoded : decoded.error().message(), c.result) << c.what;
  }
}

}  // namespace
}  // namespace revaz::recording
