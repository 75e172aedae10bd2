// YamlTree: one YAML document read through libyaml's event parser into an immutable tree that
// keeps what the session-info readers judge by: each node's style, explicit tag, anchor and
// byte position. Aliases stay as nodes of their own that point at their anchor's node (the tree
// shares, it never copies), merge keys ("<<") are resolved, and a key repeated in any mapping
// fails the reading. Every resource bound is checked as the events arrive, before any alias is
// expanded, so a hostile text fails in the time it takes to read it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "sdk/session/yaml_error.h"

namespace revaz::sdk {

using YamlNodeId = uint32_t;

enum class YamlKind : uint8_t { Scalar, Sequence, Mapping, Alias };
enum class YamlStyle : uint8_t { Plain, SingleQuoted, DoubleQuoted, Literal, Folded, Block, Flow };

struct YamlNode {
  YamlKind kind = YamlKind::Scalar;
  YamlStyle style = YamlStyle::Plain;
  bool anchored = false;
  uint32_t text_begin = 0;  // scalar text, anchor name of an alias
  uint32_t text_size = 0;
  uint32_t tag_begin = 0;   // explicit tag as libyaml resolved it; empty when none
  uint32_t tag_size = 0;
  uint32_t first = 0;       // collections: children (mapping: key, value, key, value...)
  uint32_t count = 0;
  YamlNodeId target = 0;    // alias: the anchored node
  size_t byte_offset = 0;   // where the node starts in the text read
};

// The reader's bounds. A text that breaks one fails the reading.
struct YamlLimits {
  static constexpr uint64_t kEvents = 1'000'000;
  static constexpr uint64_t kAliases = 50'000;
  static constexpr uint64_t kAnchors = 50'000;
  static constexpr uint64_t kDepth = 64;
  static constexpr uint64_t kNodes = 250'000;
  static constexpr uint64_t kScalarBytes = 64ull << 20;
  static constexpr uint64_t kMergeKeys = 10'000;
  // Once this many aliases are met, each anchor may be aliased at most kAliasesPerAnchor times.
  static constexpr uint64_t kAliasesBeforePerAnchorBound = 100;
  static constexpr uint64_t kAliasesPerAnchor = 10;
  static constexpr uint64_t kReplayEvents = 1'000'000;
  static constexpr uint64_t kReplayDepth = 64;
};

class YamlTree {
 public:
  // Reads exactly one document; a second one, or none at all, fails.
  static platform::Expected<YamlTree, YamlError> parse(std::string_view text);

  YamlNodeId root() const { return root_; }
  // The node itself, an alias as an alias.
  const YamlNode& raw_node(YamlNodeId id) const { return nodes_[id]; }
  // The node, an alias replaced by its anchored node.
  const YamlNode& node(YamlNodeId id) const {
    const YamlNode& n = nodes_[id];
    return n.kind == YamlKind::Alias ? nodes_[n.target] : n;
  }
  std::string_view text(const YamlNode& n) const { return std::string_view(strings_).substr(n.text_begin, n.text_size); }
  std::string_view tag(const YamlNode& n) const { return std::string_view(strings_).substr(n.tag_begin, n.tag_size); }
  std::span<const YamlNodeId> children(const YamlNode& n) const {
    return std::span<const YamlNodeId>(children_).subspan(n.first, n.count);
  }
  // A plain scalar "", "~" or "null" in any case without a tag, or any scalar tagged as null.
  bool is_null(const YamlNode& n) const;

 private:
  friend class YamlTreeBuilder;
  std::vector<YamlNode> nodes_;
  std::vector<YamlNodeId> children_;
  std::string strings_;
  YamlNodeId root_ = 0;
};

// Tags the session-info readers compare against.
inline constexpr std::string_view kYamlNullTag = "tag:yaml.org,2002:null";
inline constexpr std::string_view kYamlBoolTag = "tag:yaml.org,2002:bool";
inline constexpr std::string_view kYamlIntTag = "tag:yaml.org,2002:int";
inline constexpr std::string_view kYamlFloatTag = "tag:yaml.org,2002:float";
inline constexpr std::string_view kYamlStrTag = "tag:yaml.org,2002:str";
inline constexpr std::string_view kYamlMergeTag = "tag:yaml.org,2002:merge";

}  // namespace revaz::sdk
