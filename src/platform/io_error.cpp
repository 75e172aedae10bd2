#include "platform/io_error.h"

namespace revaz::platform {

std::string IoError::text() const {
  if (code == 0) return message;
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace revaz::platform
