/*
 * Finds the holders of a file on Linux by scanning /proc. Each numeric entry is a process; its fd
 * links are compared with the file's canonical path, and each match is reported with the name from
 * comm as "name (pid N)".
 */
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/file_holders.h"

namespace revaz::platform {

namespace {

std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  // A path that cannot be resolved is compared as given.
  if (::realpath(path.c_str(), buf) == nullptr) return path;
  return buf;
}

bool holds(const std::string& pid, const std::string& target) {
  const std::string fds = "/proc/" + pid + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  // A process whose descriptors cannot be listed (no permission, or already exited) counts as not
  // holding the file.
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    char link[PATH_MAX];
    const std::string fd = fds + "/" + entry->d_name;
    // readlink writes no terminating zero, so only the n bytes it reports are compared.
    const ssize_t n = ::readlink(fd.c_str(), link, sizeof link - 1);
    if (n > 0 && std::string(link, static_cast<size_t>(n)) == target) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

// There is no Restart Manager here: every process's descriptors are looked at for the file.
std::vector<std::string> list_processes_holding(const std::string& path) {
  const std::string target = canonical(path);
  std::vector<std::string> holders;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return holders;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string pid = entry->d_name;
    // Only all-digit names are processes; "self" and the other entries are skipped.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (!holds(pid, target)) continue;
    std::string name;
    std::ifstream comm("/proc/" + pid + "/comm");
    // When comm cannot be read, the name stays empty and the holder shows as " (pid N)".
    std::getline(comm, name);
    holders.push_back(name + " (pid " + pid + ")");
  }
  ::closedir(proc);
  return holders;
}

}  // namespace revaz::platform
