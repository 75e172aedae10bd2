/*
 * Builds a YamlTree from libyaml's event stream. YamlTreeBuilder::run pulls one event at a time
 * into handle, which counts it against YamlLimits and creates scalar and alias nodes at once; a
 * collection opens a Frame on a reused stack, its children gather in pending_, and
 * close_collection resolves merge keys, copies the children into the tree's child array and hands
 * the finished node to its parent through attach. Each node records a Cost, so an alias is charged
 * its anchor's whole content before it is accepted. Anchors become visible only once their node is
 * complete, so no alias can reach a node that contains it.
 */
#include "sdk/session/yaml_tree.h"

#include <yaml.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "sdk/session/yaml_scalar.h"

namespace revaz::sdk {

// An explicit null tag makes any scalar null; otherwise only an untagged plain scalar can be, so a
// quoted "null" or "~" stays text.
bool YamlTree::is_null(const YamlNode& n) const {
  if (n.kind != YamlKind::Scalar) return false;
  const std::string_view t = tag(n);
  if (t == kYamlNullTag) return true;
  return t.empty() && n.style == YamlStyle::Plain && is_yaml_null_text(text(n));
}

namespace {

// What a node costs once every alias inside it is replayed: the bounds are checked against these
// before an alias is taken, never by expanding it.
struct Cost {
  // One per scalar and two per collection, plus an alias's whole target cost; scalar_bytes sums
  // scalar texts and scalar tags the same way.
  uint64_t events = 0;
  uint64_t scalar_bytes = 0;
  uint64_t height = 0;       // collections nested inside, the node included
  uint64_t alias_depth = 0;  // aliases nested inside aliases
  // Kept on the anchored node's own entry in costs_ and never summed into a parent.
  uint64_t alias_uses = 0;   // how often the node was aliased (anchored nodes)
};

// Any style not listed, including libyaml's any-style value, reads as Plain.
YamlStyle scalar_style(yaml_scalar_style_t style) {
  switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE: return YamlStyle::SingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return YamlStyle::DoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE: return YamlStyle::Literal;
    case YAML_FOLDED_SCALAR_STYLE: return YamlStyle::Folded;
    default: return YamlStyle::Plain;
  }
}

// libyaml leaves an absent tag or anchor as a null pointer, which becomes an empty view here.
std::string_view c_text(const yaml_char_t* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// Owns one libyaml event until the next is parsed.
struct Event {
  // live is true only between a successful parse and the next reset, so yaml_event_delete runs
  // once per parsed event and never on a failed one.
  yaml_event_t e{};
  bool live = false;
  ~Event() { reset(); }
  void reset() {
    if (live) yaml_event_delete(&e);
    live = false;
  }
};

struct Parser {
  yaml_parser_t p{};
  Parser() { yaml_parser_initialize(&p); }
  ~Parser() { yaml_parser_delete(&p); }
  // Copying is deleted because the destructor frees libyaml's state, which two copies would free
  // twice.
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
};

}  // namespace

class YamlTreeBuilder {
 public:
  explicit YamlTreeBuilder(std::string_view text) : text_(text) {
    // A byte-order mark opens the stream and is no content. libyaml, told the encoding, would
    // keep it as a character of the first line and so indent that line by one column: the
    // reader never sees it, and every place it reports is moved past it.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text_.starts_with(kByteOrderMark)) {
      text_.remove_prefix(kByteOrderMark.size());
      base_ = kByteOrderMark.size();
    }
    // When every byte is ASCII, character and byte indexes agree and byte_at needs no walk.
    ascii_ = std::all_of(text_.begin(), text_.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Session texts hold about one node per ten bytes.
    const size_t nodes = text.size() / 8 + 16;
    // These reservations are estimates from the text size; the containers still grow past them.
    tree_.strings_.reserve(text.size());
    tree_.nodes_.reserve(nodes);
    tree_.children_.reserve(nodes);
    costs_.reserve(nodes);
  }

  platform::Expected<YamlTree, YamlError> run();

 private:
  // Keys of one mapping, compared by text and explicit tag (never by quoting style). Small
  // mappings are searched in a list; large ones switch to a hash set so a hostile mapping with
  // many keys does not cost quadratic time.
  struct KeyHash {
    const YamlTreeBuilder* b;
    size_t operator()(YamlNodeId id) const;
  };
  struct KeyEqual {
    const YamlTreeBuilder* b;
    bool operator()(YamlNodeId a, YamlNodeId c) const;
  };
  class KeySet {
   public:
    // The 33rd distinct key moves the list into the hash set.
    static constexpr size_t kListLimit = 32;
    KeySet(const YamlTreeBuilder* b) : b_(b) {}
    // False when an equal key is already held.
    bool insert(YamlNodeId key);
    void clear() {
      list_.clear();
      // Dropped rather than cleared: clearing costs the bucket count, and a set grown for one
      // huge mapping would charge it again to every small mapping after it.
      if (hashed_) set_.reset();
      hashed_ = false;
    }

   private:
    struct Listed {
      size_t hash;
      YamlNodeId id;
    };
    const YamlTreeBuilder* b_;
    std::vector<Listed> list_;
    // Created only when a mapping outgrows the list, and dropped again by clear.
    std::unique_ptr<std::unordered_set<YamlNodeId, KeyHash, KeyEqual>> set_;
    bool hashed_ = false;
  };

  // One open collection: pending_begin is where its children start in pending_, has_merge is set
  // by attach on a merge key, and the anchor is kept to be registered at close. keys survives
  // frame reuse and is cleared when the frame reopens.
  struct Frame {
    YamlNodeId node = 0;
    size_t pending_begin = 0;
    bool mapping = false;
    bool has_merge = false;
    std::string anchor;
    bool anchored = false;
    Cost cost;
    std::unique_ptr<KeySet> keys;
  };

  YamlError fail_at(std::string message, size_t byte_offset) const {
    return YamlError{std::move(message), byte_offset};
  }
  size_t byte_at(size_t char_index);
  bool handle(const yaml_event_t& e, YamlError& error);
  bool open_collection(const yaml_event_t& e, YamlKind kind, YamlError& error);
  bool close_collection(YamlError& error);
  bool attach(YamlNodeId id, const Cost& cost, YamlError& error);
  bool resolve_merges(Frame& frame, YamlError& error);
  bool register_anchor(std::string_view name, YamlNodeId id, size_t offset, YamlError& error);
  bool add_strings(uint64_t bytes, size_t offset, YamlError& error);
  // Returns where s starts in strings_. The offset fits in 32 bits because add_strings fails once
  // the counted bytes, which include every stored byte, pass 64 MiB.
  uint32_t store(std::string_view s) {
    const auto begin = static_cast<uint32_t>(tree_.strings_.size());
    tree_.strings_.append(s);
    return begin;
  }
  const YamlNode& resolved(YamlNodeId id) const { return tree_.node(id); }
  // One step is enough: anchors are registered only for scalars and collections, so an alias never
  // targets another alias.
  YamlNodeId resolve_id(YamlNodeId id) const {
    const YamlNode& n = tree_.nodes_[id];
    return n.kind == YamlKind::Alias ? n.target : id;
  }
  YamlError libyaml_error(const yaml_parser_t& p);
  // A quoted "<<", or one with some other tag, is an ordinary key.
  bool is_merge_key(const YamlNode& key) const {
    if (key.kind != YamlKind::Scalar) return false;
    const std::string_view tag = tree_.tag(key);
    if (tag == kYamlMergeTag) return true;
    return tag.empty() && key.style == YamlStyle::Plain && tree_.text(key) == "<<";
  }

  std::string_view text_;  // what libyaml reads: the text without its byte-order mark
  size_t base_ = 0;        // where text_ starts in the text given
  YamlTree tree_;
  std::vector<Cost> costs_;            // per node
  // Each open collection's children are the slice from its frame's pending_begin to the end;
  // close_collection moves that slice out.
  std::vector<YamlNodeId> pending_;    // children of the open collections, innermost last
  // frames_ only grows; a frame past depth_ keeps its string and key-set allocations for the next
  // collection opened at that depth.
  std::vector<Frame> frames_;          // reused: frames_[0..depth_)
  size_t depth_ = 0;
  // Holds only anchors of completed nodes.
  std::unordered_map<std::string, YamlNodeId> anchors_;
  bool ascii_ = false;
  // Scratch for resolve_merges, reused by every mapping that holds a merge key.
  std::unique_ptr<KeySet> merge_keys_set_;
  std::vector<YamlNodeId> merged_;
  std::vector<YamlNodeId> merge_sources_;
  bool have_root_ = false;
  uint64_t documents_ = 0;
  // Totals over the whole text, each compared with its YamlLimits bound as it grows.
  uint64_t events_ = 0, aliases_ = 0, anchor_count_ = 0, nodes_ = 0, string_bytes_ = 0;
  uint64_t merge_key_count_ = 0, replay_events_ = 0;
  // Where byte_at's walk stands in a non-ASCII text, as a character index and the matching byte
  // index into text_.
  size_t cursor_chars_ = 0, cursor_bytes_ = 0;
};

size_t YamlTreeBuilder::KeyHash::operator()(YamlNodeId id) const {
  // Hashes the resolved node, so an alias key hashes as its anchor's text and tag; the style is
  // left out, as in KeyEqual.
  const YamlNode& n = b->resolved(id);
  return std::hash<std::string_view>{}(b->tree_.text(n)) ^ (std::hash<std::string_view>{}(b->tree_.tag(n)) * 31);
}

bool YamlTreeBuilder::KeyEqual::operator()(YamlNodeId a, YamlNodeId c) const {
  const YamlNode& x = b->resolved(a);
  const YamlNode& y = b->resolved(c);
  return b->tree_.text(x) == b->tree_.text(y) && b->tree_.tag(x) == b->tree_.tag(y);
}

bool YamlTreeBuilder::KeySet::insert(YamlNodeId key) {
  if (hashed_) return set_->insert(key).second;
  const KeyEqual equal{b_};
  const size_t hash = KeyHash{b_}(key);
  // The stored hash is compared first, so most held keys are passed over without comparing
  // strings.
  for (const Listed& held : list_) {
    if (held.hash == hash && equal(held.id, key)) return false;
  }
  list_.push_back(Listed{hash, key});
  if (list_.size() > kListLimit) {
    set_ = std::make_unique<std::unordered_set<YamlNodeId, KeyHash, KeyEqual>>(64, KeyHash{b_}, KeyEqual{b_});
    for (const Listed& held : list_) set_->insert(held.id);
    list_.clear();
    hashed_ = true;
  }
  return true;
}

// libyaml marks count characters; the tree keeps bytes. Marks mostly move forward, so one cursor
// walks the text once.
size_t YamlTreeBuilder::byte_at(size_t char_index) {
  // An index past the end clamps to the text's end; base_ moves every result past a byte-order
  // mark.
  if (ascii_) return base_ + std::min(char_index, text_.size());
  // A mark behind the cursor restarts the walk from the start of the text.
  if (char_index < cursor_chars_) cursor_chars_ = cursor_bytes_ = 0;
  while (cursor_chars_ < char_index && cursor_bytes_ < text_.size()) {
    const auto b = static_cast<unsigned char>(text_[cursor_bytes_]);
    // The width comes from the lead byte; a stray continuation byte counts as a one-byte
    // character. In "é=1", character index 1 maps to byte 2.
    size_t width = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // The clamp keeps a sequence cut short at the end from pointing past the text.
    cursor_bytes_ = std::min(text_.size(), cursor_bytes_ + width);
    ++cursor_chars_;
  }
  return base_ + cursor_bytes_;
}

// The total spans the whole text and every alias replay, so a scalar repeated through aliases is
// charged each time; the error points at the event that crossed the bound.
bool YamlTreeBuilder::add_strings(uint64_t bytes, size_t offset, YamlError& error) {
  string_bytes_ += bytes;
  if (string_bytes_ > YamlLimits::kScalarBytes) {
    error = fail_at("scalar text beyond " + std::to_string(YamlLimits::kScalarBytes) + " bytes", offset);
    return false;
  }
  return true;
}

bool YamlTreeBuilder::register_anchor(std::string_view name, YamlNodeId id, size_t offset, YamlError& error) {
  // Every anchor counts, including one that reuses an earlier name.
  if (++anchor_count_ > YamlLimits::kAnchors) {
    error = fail_at("more than " + std::to_string(YamlLimits::kAnchors) + " anchors", offset);
    return false;
  }
  anchors_[std::string(name)] = id;  // a later anchor of the same name hides the earlier one
  tree_.nodes_[id].anchored = true;
  return true;
}

// Folds the child's cost into the open frame: events and bytes add up, height and alias depth take
// the larger value, and an alias child adds one level of alias depth. At depth 0 the node becomes
// the root instead.
bool YamlTreeBuilder::attach(YamlNodeId id, const Cost& cost, YamlError& error) {
  if (depth_ == 0) {
    tree_.root_ = id;
    have_root_ = true;
    return true;
  }
  Frame& frame = frames_[depth_ - 1];
  const bool via_alias = tree_.nodes_[id].kind == YamlKind::Alias;
  frame.cost.events += cost.events;
  frame.cost.scalar_bytes += cost.scalar_bytes;
  frame.cost.height = std::max(frame.cost.height, cost.height);
  frame.cost.alias_depth = std::max(frame.cost.alias_depth, cost.alias_depth + (via_alias ? 1 : 0));
  pending_.push_back(id);
  // Even positions in a mapping are keys. With pending_begin 4 and a sixth child pushed, pending_
  // holds 10 entries and the position is 5, a value.
  const size_t position = pending_.size() - frame.pending_begin - 1;
  if (!frame.mapping || position % 2 != 0) return true;

  const YamlNode& key = resolved(id);
  if (key.kind != YamlKind::Scalar) return true;  // complex keys are not compared
  if (is_merge_key(key)) {
    if (++merge_key_count_ > YamlLimits::kMergeKeys) {
      error = fail_at("more than " + std::to_string(YamlLimits::kMergeKeys) + " merge keys",
                      tree_.nodes_[id].byte_offset);
      return false;
    }
    frame.has_merge = true;
  }
  if (!frame.keys) frame.keys = std::make_unique<KeySet>(this);
  // Duplicates are caught as keys arrive, so a mapping fails at its second equal key; merged keys
  // are compared only at close.
  if (!frame.keys->insert(id)) {
    error = fail_at("duplicate entry with key " + quote_for_message(tree_.text(key)), tree_.nodes_[id].byte_offset);
    return false;
  }
  return true;
}

bool YamlTreeBuilder::resolve_merges(Frame& frame, YamlError& error) {
  // Explicit keys keep their places; merged keys follow, each dropped when the mapping already
  // holds it (an explicit key, or one merged from an earlier source).
  if (!merge_keys_set_) merge_keys_set_ = std::make_unique<KeySet>(this);
  KeySet& held = *merge_keys_set_;
  held.clear();
  merged_.clear();
  merge_sources_.clear();
  for (size_t i = frame.pending_begin; i + 1 < pending_.size(); i += 2) {
    const YamlNodeId k = pending_[i];
    const YamlNodeId v = pending_[i + 1];
    const YamlNode& key = resolved(k);
    if (!is_merge_key(key)) {
      merged_.push_back(k);
      merged_.push_back(v);
      // The result is ignored: attach has already rejected equal explicit keys.
      if (key.kind == YamlKind::Scalar) held.insert(k);
      continue;
    }
    const YamlNode& value = resolved(v);
    if (value.kind == YamlKind::Mapping) {
      merge_sources_.push_back(resolve_id(v));
    } else if (value.kind == YamlKind::Sequence) {
      for (const YamlNodeId item : tree_.children(value)) {
        if (resolved(item).kind != YamlKind::Mapping) {
          error = fail_at("a merge key takes a mapping or a sequence of mappings", tree_.nodes_[item].byte_offset);
          return false;
        }
        merge_sources_.push_back(resolve_id(item));
      }
    } else {
      error = fail_at("a merge key takes a mapping or a sequence of mappings", tree_.nodes_[v].byte_offset);
      return false;
    }
  }
  for (const YamlNodeId source : merge_sources_) {
    const auto entries = tree_.children(tree_.nodes_[source]);
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
      // Only scalar keys are compared; a complex key from a source is always kept.
      if (resolved(entries[i]).kind == YamlKind::Scalar && !held.insert(entries[i])) continue;
      merged_.push_back(entries[i]);
      merged_.push_back(entries[i + 1]);
    }
  }
  // The mapping's slice, merge keys included, is replaced by the merged list, which
  // close_collection then copies out.
  pending_.resize(frame.pending_begin);
  pending_.insert(pending_.end(), merged_.begin(), merged_.end());
  return true;
}

bool YamlTreeBuilder::open_collection(const yaml_event_t& e, YamlKind kind, YamlError& error) {
  // A collection counts toward the node and depth bounds before it is built; its tag and anchor
  // bytes count toward the string bound, though only the tag is stored.
  const size_t offset = byte_at(e.start_mark.index);
  if (++nodes_ > YamlLimits::kNodes) {
    error = fail_at("more than " + std::to_string(YamlLimits::kNodes) + " nodes", offset);
    return false;
  }
  // depth_ counts open collections, so the 65th nested one fails.
  if (depth_ + 1 > YamlLimits::kDepth) {
    error = fail_at("collections nested deeper than " + std::to_string(YamlLimits::kDepth), offset);
    return false;
  }
  const bool mapping = kind == YamlKind::Mapping;
  const std::string_view tag = c_text(mapping ? e.data.mapping_start.tag : e.data.sequence_start.tag);
  const std::string_view anchor = c_text(mapping ? e.data.mapping_start.anchor : e.data.sequence_start.anchor);
  const bool flow = mapping ? e.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE
                            : e.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE;
  if (!add_strings(tag.size() + anchor.size(), offset, error)) return false;

  YamlNode n;
  n.kind = kind;
  n.style = flow ? YamlStyle::Flow : YamlStyle::Block;
  n.tag_begin = store(tag);
  n.tag_size = static_cast<uint32_t>(tag.size());
  n.byte_offset = offset;
  const auto id = static_cast<YamlNodeId>(tree_.nodes_.size());
  tree_.nodes_.push_back(n);
  costs_.push_back(Cost{});

  // A frame is added only the first time this depth is reached; a reused one has every field reset
  // below.
  if (frames_.size() <= depth_) frames_.emplace_back();
  Frame& f = frames_[depth_++];
  f.node = id;
  f.pending_begin = pending_.size();
  f.mapping = mapping;
  f.has_merge = false;
  f.anchored = !anchor.empty();
  f.anchor.assign(anchor);
  f.cost = Cost{};
  if (f.keys) f.keys->clear();
  return true;
}

bool YamlTreeBuilder::close_collection(YamlError& error) {
  Frame& f = frames_[depth_ - 1];
  // Merges resolve first, so the count and the children copied below are the merged list.
  if (f.mapping && f.has_merge && !resolve_merges(f, error)) return false;
  YamlNode& n = tree_.nodes_[f.node];
  n.first = static_cast<uint32_t>(tree_.children_.size());
  n.count = static_cast<uint32_t>(pending_.size() - f.pending_begin);
  // One collection's children sit together in children_, after those of every collection that
  // closed earlier.
  tree_.children_.insert(tree_.children_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(f.pending_begin),
                         pending_.end());
  pending_.resize(f.pending_begin);
  Cost cost = f.cost;
  cost.events += 2;  // the start and end events
  cost.height += 1;
  costs_[f.node] = cost;
  const YamlNodeId id = f.node;
  // The anchor is registered only now, so an alias inside the collection cannot name it and the
  // tree has no cycles.
  if (f.anchored && !register_anchor(f.anchor, id, tree_.nodes_[id].byte_offset, error)) return false;
  // Depth drops before attach, so the node joins its parent's frame.
  --depth_;
  return attach(id, cost, error);
}

bool YamlTreeBuilder::handle(const yaml_event_t& e, YamlError& error) {
  // Every event counts toward the event bound, stream and document events included.
  const size_t offset = byte_at(e.start_mark.index);
  if (++events_ > YamlLimits::kEvents) {
    error = fail_at("more than " + std::to_string(YamlLimits::kEvents) + " events", offset);
    return false;
  }
  switch (e.type) {
    case YAML_DOCUMENT_START_EVENT:
      // Documents are counted at their end, so the start of a second one fails.
      if (documents_ > 0) {
        error = fail_at("the text holds more than one YAML document", offset);
        return false;
      }
      return true;
    case YAML_DOCUMENT_END_EVENT:
      ++documents_;
      return true;
    case YAML_SEQUENCE_START_EVENT:
      return open_collection(e, YamlKind::Sequence, error);
    case YAML_MAPPING_START_EVENT:
      return open_collection(e, YamlKind::Mapping, error);
    case YAML_SEQUENCE_END_EVENT:
    case YAML_MAPPING_END_EVENT:
      return close_collection(error);
    case YAML_SCALAR_EVENT: {
      if (++nodes_ > YamlLimits::kNodes) {
        error = fail_at("more than " + std::to_string(YamlLimits::kNodes) + " nodes", offset);
        return false;
      }
      const std::string_view value(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
      const std::string_view tag = c_text(e.data.scalar.tag);
      const std::string_view anchor = c_text(e.data.scalar.anchor);
      if (!add_strings(value.size() + tag.size() + anchor.size(), offset, error)) return false;
      YamlNode n;
      n.kind = YamlKind::Scalar;
      n.style = scalar_style(e.data.scalar.style);
      n.text_begin = store(value);
      n.text_size = static_cast<uint32_t>(value.size());
      n.tag_begin = store(tag);
      n.tag_size = static_cast<uint32_t>(tag.size());
      n.byte_offset = offset;
      const auto id = static_cast<YamlNodeId>(tree_.nodes_.size());
      tree_.nodes_.push_back(n);
      Cost cost;
      cost.events = 1;
      cost.scalar_bytes = value.size() + tag.size();
      costs_.push_back(cost);
      // A scalar's anchor is registered before attach, so an alias later in the same collection
      // can name it.
      if (!anchor.empty() && !register_anchor(anchor, id, offset, error)) return false;
      return attach(id, cost, error);
    }
    case YAML_ALIAS_EVENT: {
      if (++aliases_ > YamlLimits::kAliases) {
        error = fail_at("more than " + std::to_string(YamlLimits::kAliases) + " aliases", offset);
        return false;
      }
      const std::string_view name = c_text(e.data.alias.anchor);
      const auto found = anchors_.find(std::string(name));
      if (found == anchors_.end()) {
        error = fail_at("unknown anchor " + quote_for_message(name), offset);
        return false;
      }
      const YamlNodeId target = found->second;
      Cost& target_cost = costs_[target];
      ++target_cost.alias_uses;
      // From the 100th alias on, an alias fails when its anchor has by then been used more than 10
      // times.
      if (aliases_ >= YamlLimits::kAliasesBeforePerAnchorBound && target_cost.alias_uses > YamlLimits::kAliasesPerAnchor) {
        error = fail_at("anchor " + quote_for_message(name) + " aliased more than " +
                            std::to_string(YamlLimits::kAliasesPerAnchor) + " times",
                        offset);
        return false;
      }
      // Checked on the anchor's recorded cost, before anything is replayed.
      replay_events_ += target_cost.events;
      if (replay_events_ > YamlLimits::kReplayEvents) {
        error = fail_at("aliases replay more than " + std::to_string(YamlLimits::kReplayEvents) + " events", offset);
        return false;
      }
      // An alias fails when its target already holds 64 levels of aliases within aliases.
      if (target_cost.alias_depth + 1 > YamlLimits::kReplayDepth) {
        error = fail_at("aliases nested deeper than " + std::to_string(YamlLimits::kReplayDepth), offset);
        return false;
      }
      // The alias stands for its target's whole height at the current depth: at depth 60 a target
      // of height 5 would reach 65 and fails.
      if (depth_ + target_cost.height > YamlLimits::kDepth) {
        error = fail_at("collections nested deeper than " + std::to_string(YamlLimits::kDepth), offset);
        return false;
      }
      const Cost cost = target_cost;
      // The target's scalar bytes are charged again, as if replayed.
      if (!add_strings(cost.scalar_bytes, offset, error)) return false;
      YamlNode n;
      n.kind = YamlKind::Alias;
      n.target = target;
      n.byte_offset = offset;
      const auto id = static_cast<YamlNodeId>(tree_.nodes_.size());
      tree_.nodes_.push_back(n);
      // The alias's own cost entry stays empty: its charge reaches the parent through attach, and
      // nothing can alias an alias.
      costs_.push_back(Cost{});
      return attach(id, cost, error);
    }
    // Stream start and end, and any other event, add nothing to the tree.
    default:
      return true;
  }
}

// Memory errors carry no place. Reader errors use problem_offset as a byte offset directly and
// append the offending value in hex, 31 becoming " (#1F)"; other errors put the context first and
// map the problem mark's character index through byte_at.
YamlError YamlTreeBuilder::libyaml_error(const yaml_parser_t& p) {
  const std::string problem = p.problem ? p.problem : "unknown YAML error";
  switch (p.error) {
    case YAML_MEMORY_ERROR:
      return YamlError{"out of memory while reading YAML", std::nullopt};
    case YAML_READER_ERROR: {
      std::string message = problem;
      if (p.problem_value != -1) {
        char value[16];
        // The longest form, " (#FFFFFFFF)", fits the buffer with its terminator.
        std::snprintf(value, sizeof value, " (#%X)", static_cast<unsigned>(p.problem_value));
        message += value;
      }
      return YamlError{std::move(message), base_ + std::min(p.problem_offset, text_.size())};
    }
    default: {
      std::string message;
      if (p.context) {
        message = p.context;
        message += ": ";
      }
      message += problem;
      return YamlError{std::move(message), byte_at(p.problem_mark.index)};
    }
  }
}

platform::Expected<YamlTree, YamlError> YamlTreeBuilder::run() {
  Parser parser;
  yaml_parser_set_input_string(&parser.p, reinterpret_cast<const unsigned char*>(text_.data()), text_.size());
  // Always UTF-8: no guessing from a byte-order mark, and marks map onto our bytes.
  yaml_parser_set_encoding(&parser.p, YAML_UTF8_ENCODING);
  Event event;
  YamlError error;
  for (;;) {
    // The previous event is freed before the parser overwrites it.
    event.reset();
    if (!yaml_parser_parse(&parser.p, &event.e)) return platform::unexpected(libyaml_error(parser.p));
    event.live = true;
    if (!handle(event.e, error)) return platform::unexpected(std::move(error));
    // The stream end passes through handle, and is counted, before the loop stops.
    if (event.e.type == YAML_STREAM_END_EVENT) break;
  }
  // A stream that produced no root node fails here.
  if (!have_root_) return platform::unexpected(YamlError{"the text holds no YAML document", std::nullopt});
  // The builder is left without its tree; parse runs each builder once.
  return std::move(tree_);
}

platform::Expected<YamlTree, YamlError> YamlTree::parse(std::string_view text) {
  return YamlTreeBuilder(text).run();
}

}  // namespace revaz::sdk
