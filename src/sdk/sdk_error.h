// SdkError: the one error of the simulator's telemetry interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "platform/os_error.h"

namespace revaz::sdk {

struct SdkError {
  enum class Kind : uint8_t { TooShort, UnknownVarType, InvalidField, Yaml, Windows };

  Kind kind = Kind::TooShort;
  uint64_t needed = 0;            // TooShort
  uint64_t got = 0;               // TooShort
  int32_t value = 0;              // UnknownVarType: the type read; InvalidField: the value read
  std::string_view field;         // InvalidField: one of the fixed field names (static text)
  std::string yaml;               // Yaml: the YAML reader's message
  platform::OsError os;           // Windows

  static SdkError too_short(uint64_t needed, uint64_t got);
  static SdkError unknown_var_type(int32_t type);
  static SdkError invalid_field(std::string_view field, int32_t value);
  static SdkError yaml_error(std::string message);
  static SdkError windows(platform::OsError os);

  // "buffer too short: need {} bytes, got {}", "unknown variable type {}",
  // "invalid header field {}: {}", "invalid session info YAML: {}", "windows error: {}".
  std::string message() const;
  // The texts of the causes, outermost first: the OS error for Windows, none otherwise.
  std::vector<std::string> causes() const;
  // Developer's view, e.g. TooShort { needed: 112, got: 40 } or UnknownVarType(9).
  std::string debug() const;
};

template <class T>
using SdkResult = platform::Expected<T, SdkError>;

}  // namespace revaz::sdk
