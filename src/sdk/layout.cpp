/*
 * Holds one layout's descriptors together with a name index built once at construction. make wraps
 * the result in a shared pointer to const. find and var_ref look names up through that index.
 */
#include "sdk/layout.h"

namespace revaz::sdk {

VarIndex build_var_index(const std::vector<VarHeader>& vars) {
  VarIndex index;
  index.reserve(vars.size());
  for (uint64_t p = 0; p < vars.size(); ++p) {
    // A repeated name points at its last descriptor; the earlier ones stay in the list.
    index.insert_or_assign(vars[p].name, p);
  }
  return index;
}

Layout::Layout(std::vector<VarHeader> vars, int32_t tick_rate, uint64_t sample_len)
    : vars_(std::move(vars)), index_(build_var_index(vars_)), sample_len_(sample_len), tick_rate_(tick_rate) {}

SharedLayout Layout::make(std::vector<VarHeader> vars, int32_t tick_rate, uint64_t sample_len) {
  return std::make_shared<const Layout>(std::move(vars), tick_rate, sample_len);
}

const VarHeader* Layout::find(std::string_view name) const {
  // Returns before any hash lookup when the layout has no descriptors.
  if (index_.empty()) return nullptr;
  const auto it = index_.find(name);
  if (it == index_.end()) return nullptr;
  return &vars_[it->second];
}

VarRef Layout::var_ref(std::string_view name) const {
  const VarHeader* v = find(name);
  if (v == nullptr) return VarRef::absent();
  // The descriptor's type is narrowed to uint8_t for the VarRef.
  return VarRef{v->offset, v->count, static_cast<uint8_t>(v->type)};
}

}  // namespace revaz::sdk
