#include "platform/shared_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace revaz::platform {

void SharedMemoryOs::copy(const SharedView& view, uint64_t offset, std::span<uint8_t> out) {
  // Another process writes this memory while we read it; the copy may be torn, which the
  // caller detects by reading the slot's tick again afterwards.
  if (!out.empty()) std::memcpy(out.data(), view.data + offset, out.size());
  std::atomic_thread_fence(std::memory_order_acquire);
}

int32_t SharedMemoryOs::load_i32_acquire(const SharedView& view, uint64_t offset) {
  // The fence keeps the earlier copies before this load; the atomic load makes the compiler
  // read memory again instead of reusing a value it already has.
  std::atomic_thread_fence(std::memory_order_acquire);
  const auto* p = reinterpret_cast<const int32_t*>(view.data + offset);
  return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}

SharedMemoryOs& system_shared_memory() {
  static SystemSharedMemory os([] {
    const char* prefix = std::getenv("REVAZ_SHM_PREFIX");
    return std::string(prefix ? prefix : "");
  }());
  return os;
}

std::string prefixed_object_name(std::string_view prefix, std::string_view name) {
  size_t cut = name.rfind('\\');
  cut = cut == std::string_view::npos ? 0 : cut + 1;
  std::string out(name.substr(0, cut));
  out += prefix;
  out += name.substr(cut);
  return out;
}

}  // namespace revaz::platform
