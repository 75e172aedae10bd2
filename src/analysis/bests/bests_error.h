// BestsError: a failure of the bests store, with the kind of failure (so the bests hooks can
// name it in one word) and a message; an operating-system error keeps its own kind and text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/io_error.h"

namespace revaz::analysis {

using BestsErrorKind = platform::IoErrorKind;

struct BestsError {
  BestsErrorKind kind = BestsErrorKind::Other;
  std::string text;
  std::optional<platform::IoError> cause;  // the underlying error, when it is not the message itself

  std::string message() const { return text; }
  std::vector<std::string> causes() const;

  // "invalid bests data", kind InvalidData.
  static BestsError invalid_data();
  // The operating system's own error, unchanged.
  static BestsError from_io(const platform::IoError& error);
};

inline constexpr const char* kInvalidBestsData = "invalid bests data";

}  // namespace revaz::analysis
