/*
 * Each factory sets kind plus only the fields that kind uses, leaving the rest at their defaults.
 * message, causes and debug switch on kind and read just those fields, so a field belonging to
 * another kind is never shown.
 */
#include "sdk/sdk_error.h"

#include "platform/debug_text.h"

namespace revaz::sdk {

SdkError SdkError::too_short(uint64_t needed, uint64_t got) {
  SdkError e;
  e.kind = Kind::TooShort;
  e.needed = needed;
  e.got = got;
  return e;
}

SdkError SdkError::unknown_var_type(int32_t type) {
  SdkError e;
  e.kind = Kind::UnknownVarType;
  e.value = type;
  return e;
}

SdkError SdkError::invalid_field(std::string_view field, int32_t value) {
  SdkError e;
  e.kind = Kind::InvalidField;
  // Only the view is stored, not a copy of the characters, so the text must outlive the error.
  e.field = field;
  e.value = value;
  return e;
}

SdkError SdkError::yaml_error(std::string message) {
  SdkError e;
  e.kind = Kind::Yaml;
  e.yaml = std::move(message);
  return e;
}

SdkError SdkError::windows(platform::OsError os) {
  SdkError e;
  e.kind = Kind::Windows;
  e.os = std::move(os);
  return e;
}

std::string SdkError::message() const {
  switch (kind) {
    case Kind::TooShort:
      return "buffer too short: need " + std::to_string(needed) + " bytes, got " + std::to_string(got);
    case Kind::UnknownVarType:
      return "unknown variable type " + std::to_string(value);
    case Kind::InvalidField:
      return "invalid header field " + std::string(field) + ": " + std::to_string(value);
    case Kind::Yaml:
      return "invalid session info YAML: " + yaml;
    case Kind::Windows:
      return "windows error: " + os.text();
  }
  // Reached only for a kind value outside the enumerators, giving an empty text.
  return {};
}

std::vector<std::string> SdkError::causes() const {
  // Only a Windows error carries a cause: the OS error's text, which message also repeats after
  // its prefix.
  if (kind == Kind::Windows) return {os.text()};
  return {};
}

std::string SdkError::debug() const {
  switch (kind) {
    case Kind::TooShort:
      return "TooShort { needed: " + std::to_string(needed) + ", got: " + std::to_string(got) + " }";
    case Kind::UnknownVarType:
      return "UnknownVarType(" + std::to_string(value) + ")";
    case Kind::InvalidField:
      // debug_quote wraps the field name and the YAML text in quotes, as the debug view does for
      // all strings, while message inserts them bare.
      return "InvalidField { field: " + platform::debug_quote(field) + ", value: " + std::to_string(value) + " }";
    case Kind::Yaml:
      return "Yaml(" + platform::debug_quote(yaml) + ")";
    case Kind::Windows:
      return "Windows(" + os.debug() + ")";
  }
  return {};
}

}  // namespace revaz::sdk
