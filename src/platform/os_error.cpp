/*
 * Formats an OsError: text() gives the message with the hex code, or the code alone; debug() gives
 * a developer view with the message quoted.
 */
#include "platform/os_error.h"

#include <cstdio>

#include "platform/debug_text.h"

namespace revaz::platform {

namespace {
std::string hex_code(uint32_t code) {
  char buf[16];
  // "0x", eight uppercase digits and the terminator take 11 of the 16 bytes.
  std::snprintf(buf, sizeof buf, "0x%08X", code);
  return buf;
}
}  // namespace

std::string OsError::text() const {
  if (message.empty()) return hex_code(code);
  std::string out = message;
  out += " (";
  out += hex_code(code);
  out += ')';
  return out;
}

std::string OsError::debug() const {
  return "Error { code: HRESULT(" + hex_code(code) + "), message: " + debug_quote(message) + " }";
}

}  // namespace revaz::platform
