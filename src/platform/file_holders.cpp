/*
 * Runs the Restart Manager query through the given function table: it opens a session, registers
 * the one file, asks for the count, then fetches the records and formats each one as "name (pid
 * N)".
 */
#include "platform/file_holders.h"

#include <string_view>

#include "platform/utf8.h"

namespace revaz::platform {

namespace {
constexpr uint32_t kMoreData = 234;  // ERROR_MORE_DATA
}  // namespace

std::vector<std::string> list_processes_holding_with(const RestartManager& rm, const std::u16string& path) {
  uint32_t session = 0;
  // Without a session there is nothing to end, so the function returns at once.
  if (rm.start_session(session) != 0) return {};
  std::vector<std::string> holders;
  uint32_t needed = 0;
  uint32_t count = 0;
  if (rm.register_file(session, path) == 0) {
    // The first call gives no room and no buffer, so it only reports needed; 234 is the usual
    // answer when there are holders.
    const uint32_t first = rm.get_list(session, needed, count, nullptr);
    if (first == 0 || first == kMoreData) {
      std::vector<RestartManagerProcess> records(needed);
      count = needed;
      // When needed is 0 no buffer is passed.
      if (rm.get_list(session, needed, count, records.empty() ? nullptr : records.data()) == 0) {
        for (uint32_t i = 0; i < count && i < records.size(); ++i) {
          const auto& name = records[i].app_name;
          // The name ends at its first zero, or fills all 256 slots.
          size_t length = 0;
          while (length < name.size() && name[length] != 0) ++length;
          holders.push_back(utf16_lossy(std::u16string_view(name.data(), length)) + " (pid " +
                            std::to_string(records[i].process_id) + ")");
        }
      }
    }
  }
  // Reached after every successful start, whatever the later calls returned.
  rm.end_session(session);
  return holders;
}

}  // namespace revaz::platform
