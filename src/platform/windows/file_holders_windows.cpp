/*
 * Lists the processes that keep a file open by handing list_processes_holding_with a set of
 * callbacks over the system's Restart Manager; that function drives the session, and these lambdas
 * only translate types between it and the API.
 */
#include <windows.h>
#include <restartmanager.h>

#include "platform/file_holders.h"
#include "platform/windows/wide_text.h"

namespace revaz::platform {

namespace {

RestartManager system_restart_manager() {
  RestartManager rm;
  rm.start_session = [](uint32_t& session) -> uint32_t {
    DWORD handle = 0;
    // The session key the API requires is filled in but not used afterwards.
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    const DWORD result = RmStartSession(&handle, 0, key);
    session = handle;
    return result;
  };
  rm.register_file = [](uint32_t session, const std::u16string& file) -> uint32_t {
    std::wstring wide(file.begin(), file.end());
    LPCWSTR files[] = {wide.c_str()};
    return RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr);
  };
  rm.get_list = [](uint32_t session, uint32_t& needed, uint32_t& count, RestartManagerProcess* records) -> uint32_t {
    UINT needed_out = 0;
    UINT count_io = count;
    DWORD reasons = 0;
    // With no records the list is queried with a null array, so the call only reports in needed
    // how many entries there are.
    std::vector<RM_PROCESS_INFO> infos(records != nullptr ? count : 0);
    const DWORD result =
        RmGetList(session, &needed_out, &count_io, infos.empty() ? nullptr : infos.data(), &reasons);
    needed = needed_out;
    count = count_io;
    for (size_t i = 0; records != nullptr && i < count_io && i < infos.size(); ++i) {
      records[i].process_id = infos[i].Process.dwProcessId;
      // Copies a fixed number of UTF-16 units, the size of app_name, from the system's name field.
      for (size_t k = 0; k < records[i].app_name.size(); ++k) {
        records[i].app_name[k] = static_cast<char16_t>(infos[i].strAppName[k]);
      }
    }
    return result;
  };
  rm.end_session = [](uint32_t session) { RmEndSession(session); };
  return rm;
}

}  // namespace

std::vector<std::string> list_processes_holding(const std::string& path) {
  const std::wstring wide = utf8_to_wide(path);
  return list_processes_holding_with(system_restart_manager(), std::u16string(wide.begin(), wide.end()));
}

}  // namespace revaz::platform
