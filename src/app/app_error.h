// AppError: what a command hands back to the entry point when it fails: a message and the
// chain of its causes, outermost first. Built from any subsystem's error, and wrapped with the
// command's own Spanish context ("no pude abrir {}").
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/expected.h"
#include "platform/io_error.h"

namespace revaz::app {

class AppError {
 public:
  AppError() = default;
  explicit AppError(std::string message, std::vector<std::string> causes = {})
      : message_(std::move(message)), causes_(std::move(causes)) {}

  // A subsystem error: its own text, then its causes.
  template <class E>
    requires requires(const E& e) {
      { e.message() } -> std::convertible_to<std::string>;
      { e.causes() } -> std::convertible_to<std::vector<std::string>>;
    }
  static AppError from(const E& error) {
    return AppError(error.message(), error.causes());
  }
  // An operating-system failure, which has no cause of its own.
  static AppError from(const platform::IoError& error) { return AppError(error.text()); }

  // The same failure seen from the caller: the text becomes the message and the previous
  // message the first cause.
  AppError context(std::string text) &&;

  const std::string& message() const { return message_; }
  const std::vector<std::string>& causes() const { return causes_; }

 private:
  std::string message_;
  std::vector<std::string> causes_;
};

using AppResult = platform::Expected<void, AppError>;

}  // namespace revaz::app
