// RecordError: the error of the recording format and the telemetry sources.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/expected.h"
#include "platform/io_error.h"
#include "sdk/sdk_error.h"

namespace revaz::recording {

struct RecordError {
  enum class Kind : uint8_t { Io, Sdk, InvalidFormat, UnsupportedVersion, Checksum };

  Kind kind = Kind::Io;
  platform::IoError io;       // Io
  sdk::SdkError sdk;          // Sdk
  std::string_view format;    // InvalidFormat, UnsupportedVersion, Checksum: "tlrc" or "ibt"
  std::string reason;         // InvalidFormat
  uint32_t version = 0;       // UnsupportedVersion
  uint64_t offset = 0;        // Checksum: file offset of the failing record's header

  RecordError() = default;
  RecordError(platform::IoError e) : kind(Kind::Io), io(std::move(e)) {}      // NOLINT: converts
  RecordError(sdk::SdkError e) : kind(Kind::Sdk), sdk(std::move(e)) {}        // NOLINT: converts

  static RecordError invalid_format(std::string_view format, std::string reason);
  static RecordError unsupported_version(std::string_view format, uint32_t version);
  static RecordError checksum(std::string_view format, uint64_t offset);

  // Io and Sdk show the wrapped error's text and causes unchanged; the other kinds
  // "invalid {} file: {}", "unsupported {} version {}", "checksum mismatch in {} file at byte {}".
  std::string message() const;
  std::vector<std::string> causes() const;
  // Developer's view, e.g. InvalidFormat { format: "tlrc", reason: "short chunk" }.
  std::string debug() const;
};

inline constexpr std::string_view kTlrcFormat = "tlrc";
inline constexpr std::string_view kIbtFormat = "ibt";

template <class T>
using RecordResult = platform::Expected<T, RecordError>;

}  // namespace revaz::recording
