/*
 * Creates a FIFO with mkfifo and mode 0644 on POSIX. On Windows it always returns false.
 */
#include "support/named_pipe.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace revaz::test {

bool make_named_pipe(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return false;
#else
  return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

}  // namespace revaz::test
