// Layout: the immutable variable layout of one telemetry stream (descriptors in table order, a
// name index, the sample length and the tick rate), shared by reference count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sdk/var_header.h"
#include "sdk/var_ref.h"

namespace revaz::sdk {

class Layout;
using SharedLayout = std::shared_ptr<const Layout>;

// Hashes names as byte strings, so a lookup by std::string_view builds no std::string.
struct VarNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

// Name -> position in the descriptor list; a repeated name maps to its last descriptor.
using VarIndex = std::unordered_map<std::string, uint64_t, VarNameHash, std::equal_to<>>;
VarIndex build_var_index(const std::vector<VarHeader>& vars);

class Layout {
 public:
  // Takes the descriptors over; checks nothing and never fails.
  static SharedLayout make(std::vector<VarHeader> vars, int32_t tick_rate, uint64_t sample_len);

  const std::vector<VarHeader>& vars() const { return vars_; }
  uint64_t sample_len() const { return sample_len_; }
  int32_t tick_rate() const { return tick_rate_; }

  // Exact byte comparison of names; nullptr when absent.
  const VarHeader* find(std::string_view name) const;
  // The channel's VarRef, or the absent VarRef.
  VarRef var_ref(std::string_view name) const;

  Layout(std::vector<VarHeader> vars, int32_t tick_rate, uint64_t sample_len);

 private:
  std::vector<VarHeader> vars_;
  VarIndex index_;
  uint64_t sample_len_;
  int32_t tick_rate_;
};

}  // namespace revaz::sdk
