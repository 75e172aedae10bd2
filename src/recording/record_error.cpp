/*
 * Builds RecordError values and renders them three ways: as user text, as a list of causes and as
 * a developer's debug form. Each factory sets the kind and only the field that kind reads. message
 * and debug switch on the kind and pass Io and Sdk errors through to the wrapped error.
 */
#include "recording/record_error.h"

#include "platform/debug_text.h"

namespace revaz::recording {

RecordError RecordError::invalid_format(std::string_view format, std::string reason) {
  RecordError e;
  e.kind = Kind::InvalidFormat;
  e.format = format;
  e.reason = std::move(reason);
  return e;
}

RecordError RecordError::unsupported_version(std::string_view format, uint32_t version) {
  RecordError e;
  e.kind = Kind::UnsupportedVersion;
  e.format = format;
  e.version = version;
  return e;
}

RecordError RecordError::checksum(std::string_view format, uint64_t offset) {
  RecordError e;
  e.kind = Kind::Checksum;
  e.format = format;
  e.offset = offset;
  return e;
}

std::string RecordError::message() const {
  switch (kind) {
    case Kind::Io: return io.text();
    case Kind::Sdk: return sdk.message();
    // Example: format "tlrc" with reason "short chunk" gives "invalid tlrc file: short chunk".
    case Kind::InvalidFormat: return "invalid " + std::string(format) + " file: " + reason;
    case Kind::UnsupportedVersion:
      return "unsupported " + std::string(format) + " version " + std::to_string(version);
    case Kind::Checksum:
      return "checksum mismatch in " + std::string(format) + " file at byte " + std::to_string(offset);
  }
  // Reached only for a kind value outside the enumeration, which gives empty text.
  return {};
}

std::vector<std::string> RecordError::causes() const {
  // Only Sdk errors carry a chain of causes; every other kind has none.
  if (kind == Kind::Sdk) return sdk.causes();
  return {};
}

std::string RecordError::debug() const {
  using platform::debug_quote;
  switch (kind) {
    case Kind::Io:
      // An error that did not come from the OS (a compression library's, a short read) has no
      // code to show.
      if (io.code == 0) return "Io(Custom { kind: Other, error: " + debug_quote(io.message) + " })";
      // A nonzero code is shown next to the message, so an OS error can be told apart from a
      // custom one.
      return "Io(Os { code: " + std::to_string(io.code) + ", message: " + debug_quote(io.message) + " })";
    case Kind::Sdk: return "Sdk(" + sdk.debug() + ")";
    case Kind::InvalidFormat:
      return "InvalidFormat { format: " + debug_quote(format) + ", reason: " + debug_quote(reason) + " }";
    case Kind::UnsupportedVersion:
      return "UnsupportedVersion { format: " + debug_quote(format) + ", version: " + std::to_string(version) + " }";
    case Kind::Checksum:
      return "Checksum { format: " + debug_quote(format) + ", offset: " + std::to_string(offset) + " }";
  }
  return {};
}

}  // namespace revaz::recording
