// Which processes hold a file open: on Windows through the Restart Manager, on Linux by looking
// for the file among every process's open descriptors. Each holder is "name (pid N)"; nothing is
// ever reported as a failure: a query that fails lists nobody.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace revaz::platform {

std::vector<std::string> list_processes_holding(const std::string& path);

// The Restart Manager's calls, as the query uses them, so that the query can be tried against a
// scripted one. Results are Win32 codes (0 is success).
struct RestartManagerProcess {
  uint32_t process_id = 0;
  std::array<char16_t, 256> app_name{};  // zero-terminated when shorter
};
struct RestartManager {
  std::function<uint32_t(uint32_t& session)> start_session;
  std::function<uint32_t(uint32_t session, const std::u16string& file)> register_file;
  // needed: how many records there are; count: in, the room given; out, how many were written.
  std::function<uint32_t(uint32_t session, uint32_t& needed, uint32_t& count, RestartManagerProcess* records)>
      get_list;
  std::function<void(uint32_t session)> end_session;
};

// The query over any Restart Manager: a session with the one file, the count asked first, then
// the records; ERROR_MORE_DATA (234) on the second call means the list changed and gives nobody.
// An opened session is always ended.
std::vector<std::string> list_processes_holding_with(const RestartManager& rm, const std::u16string& path);

}  // namespace revaz::platform
