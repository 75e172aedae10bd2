/*
 * Wraps an AppError in new context, moving its old message to the front of its causes.
 */
#include "app/app_error.h"

namespace revaz::app {

AppError AppError::context(std::string text) && {
  causes_.insert(causes_.begin(), std::move(message_));
  message_ = std::move(text);
  return std::move(*this);
}

}  // namespace revaz::app
