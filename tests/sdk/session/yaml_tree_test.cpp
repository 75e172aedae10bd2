// The YAML tree: repeated keys, merge keys, aliases, documents, resource bounds and the place
// of a failure in its message.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sdk/session/yaml_tree.h"

namespace revaz::sdk {
namespace {

// A compact rendering of a node, aliases followed: {a: 1, b: [x, y]}; quoted scalars in quotes,
// explicit tags in front.
std::string dump(const YamlTree& tree, YamlNodeId id) {
  const YamlNode& n = tree.node(id);
  std::string out;
  if (!tree.tag(n).empty()) {
    out += '<';
    out += tree.tag(n);
    out += '>';
  }
  switch (n.kind) {
    case YamlKind::Scalar:
      if (n.style == YamlStyle::Plain) out += tree.text(n);
      else out += "'" + std::string(tree.text(n)) + "'";
      break;
    case YamlKind::Sequence:
    case YamlKind::Mapping: {
      const bool mapping = n.kind == YamlKind::Mapping;
      out += mapping ? '{' : '[';
      const auto items = tree.children(n);
      for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += (mapping && i % 2 == 1) ? ": " : ", ";
        out += dump(tree, items[i]);
      }
      out += mapping ? '}' : ']';
      break;
    }
    case YamlKind::Alias:
      break;
  }
  return out;
}

std::string parse_dump(const std::string& text) {
  const auto tree = YamlTree::parse(text);
  if (!tree) return "error: " + tree.error().message;
  return dump(*tree, tree->root());
}

struct Case {
  const char* text;
  const char* expected;  // the dump, or "error: <message>"
};

void check(const Case& c) { EXPECT_EQ(parse_dump(c.text), c.expected) << c.text; }

TEST(YamlTree, RepeatedKeys) {
  const Case cases[] = {
      {"a: 1\na: 2\n", "error: duplicate entry with key \"a\""},
      {"a: 1\n'a': 2\n", "error: duplicate entry with key \"a\""},
      {"\"a\": 1\na: 2\n", "error: duplicate entry with key \"a\""},
      {"1: x\n'1': y\n", "error: duplicate entry with key \"1\""},
      {"{a: 1, b: 2, a: 3}", "error: duplicate entry with key \"a\""},
      {"x:\n  skipped:\n    - deep: {k: 1, k: 2}\n", "error: duplicate entry with key \"k\""},
      {"- a: 1\n- a: 2\n", "[{a: 1}, {a: 2}]"},
      {"a: {a: {a: 1}}", "{a: {a: {a: 1}}}"},
      {"a: 1\n!!str a: 2\n", "{a: 1, <tag:yaml.org,2002:str>a: 2}"},  // kept apart by the tag
      {"a: 1\nA: 2\n'a ': 3\n", "{a: 1, A: 2, 'a ': 3}"},
      {"? [a]\n: 1\n? [a]\n: 2\n", "{[a]: 1, [a]: 2}"},  // complex keys are not compared
      {"&k x: 1\n*k : 2\n", "error: duplicate entry with key \"x\""},
  };
  for (const auto& c : cases) check(c);
}

TEST(YamlTree, LongKeysAreCutInMessages) {
  const std::string key(100, 'k');
  EXPECT_EQ(parse_dump(key + ": 1\n" + key + ": 2\n"),
            "error: duplicate entry with key \"" + std::string(64, 'k') + "\"...");
}

TEST(YamlTree, RepeatedKeyInALargeMapping) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
  ASSERT_TRUE(YamlTree::parse(text).has_value());
  EXPECT_EQ(parse_dump(text + "'k150': again\n"), "error: duplicate entry with key \"k150\"");
}

// A huge mapping followed by many small ones at the same depth: the key checks of the small ones
// must not pay again for the large one (near two seconds here, when they did).
TEST(YamlTree, KeyChecksStayLinearAfterAHugeMapping) {
  std::string text = "- {";
  for (int i = 0; i < 60000; ++i) text += (i ? ",k" : "k") + std::to_string(i) + ": 0";
  text += "}\n";
  for (int i = 0; i < 125000; ++i) text += "- {}\n";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(YamlTree::parse(text).has_value());
#ifdef __SANITIZE_ADDRESS__
  constexpr long kBoundMs = 3000;  // the sanitizers slow the linear work too; release holds the line
#else
  constexpr long kBoundMs = 1000;
#endif
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(), kBoundMs);
}

TEST(YamlTree, MergeKeys) {
  const Case cases[] = {
      {"b: &b {x: 1, y: 2}\nm:\n  <<: *b\n  y: 3\n", "{b: {x: 1, y: 2}, m: {y: 3, x: 1}}"},
      {"m: {<<: {x: 1}, x: 2}", "{m: {x: 2}}"},  // a merged key never overrides, never repeats
      {"m: {<<: [{x: 1}, {x: 2, y: 2}]}", "{m: {x: 1, y: 2}}"},  // the earlier source wins
      {"a: &a {p: 1}\nb: &b {<<: *a, q: 2}\nc: {<<: *b}\n", "{a: {p: 1}, b: {q: 2, p: 1}, c: {q: 2, p: 1}}"},
      {"m: {<<: {}}", "{m: {}}"},
      {"m: {'<<': {x: 1}}", "{m: {'<<': {x: 1}}}"},  // a quoted << is an ordinary key
      {"m: {!!merge <<: {x: 1}}", "{m: {x: 1}}"},
      {"m: {<<: {x: 1}, <<: {y: 1}}", "error: duplicate entry with key \"<<\""},
      {"m: {<<: 5}", "error: a merge key takes a mapping or a sequence of mappings"},
      {"m: {<<: ~}", "error: a merge key takes a mapping or a sequence of mappings"},
      {"m: {<<: [{x: 1}, 5]}", "error: a merge key takes a mapping or a sequence of mappings"},
      {"m: {<<: {x: 1, x: 2}}", "error: duplicate entry with key \"x\""},
  };
  for (const auto& c : cases) check(c);
}

TEST(YamlTree, AliasesShareTheirAnchor) {
  const Case cases[] = {
      {"a: &x [1, 2]\nb: *x\n", "{a: [1, 2], b: [1, 2]}"},
      {"a: &x 1\na2: &x 2\nb: *x\n", "{a: 1, a2: 2, b: 2}"},  // the latest anchor of a name
      {"a: *x\n", "error: unknown anchor \"x\""},
      {"a: &x [*x]\n", "error: unknown anchor \"x\""},  // no node contains itself
  };
  for (const auto& c : cases) check(c);

  const auto tree = YamlTree::parse("a: &x [1]\nb: *x\n");
  ASSERT_TRUE(tree.has_value());
  const auto entries = tree->children(tree->node(tree->root()));
  EXPECT_EQ(tree->raw_node(entries[3]).kind, YamlKind::Alias);
  EXPECT_EQ(tree->raw_node(entries[3]).byte_offset, 13u);
  EXPECT_TRUE(tree->raw_node(entries[1]).anchored);
  EXPECT_EQ(&tree->node(entries[3]), &tree->node(entries[1]));
}

TEST(YamlTree, Documents) {
  const Case cases[] = {
      {"a: 1\n", "{a: 1}"},
      {"---\na: 1\n...\n", "{a: 1}"},
      {"~\n", "~"},
      {"---\n", ""},
      {"a: 1\n---\nb: 2\n", "error: the text holds more than one YAML document"},
      {"a: 1\n...\n---\n", "error: the text holds more than one YAML document"},
      {"", "error: the text holds no YAML document"},
      {"# only a comment\n\n", "error: the text holds no YAML document"},
      // A byte-order mark opens the stream and is no content: it shifts no indentation.
      {"\xEF\xBB\xBF" "a:\n b: 1\n", "{a: {b: 1}}"},
      {"\xEF\xBB\xBF---\na:\n b: 1\n", "{a: {b: 1}}"},
  };
  for (const auto& c : cases) check(c);
}

std::string nested_sequences(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(YamlTree, NestingDepth) {
  EXPECT_TRUE(YamlTree::parse(nested_sequences(64)).has_value());
  EXPECT_EQ(parse_dump(nested_sequences(65)), "error: collections nested deeper than 64");
  EXPECT_EQ(parse_dump(nested_sequences(100000)), "error: collections nested deeper than 64");
  // An alias counts the depth of what it stands for at the place where it stands.
  const std::string deep = "a: &d " + nested_sequences(62) + "\n";
  EXPECT_TRUE(YamlTree::parse(deep + "b: [*d]\n").has_value());
  EXPECT_EQ(parse_dump(deep + "b: [[*d]]\n"), "error: collections nested deeper than 64");
}

// Each level holds nine aliases of the level below: a few hundred bytes that would expand to
// billions of nodes.
std::string billion_laughs() {
  std::string text = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (char level = 'b'; level <= 'z'; ++level) {
    text += std::string(1, level) + ": &" + level + " [";
    for (int i = 0; i < 9; ++i) text += std::string(i ? ", *" : "*") + static_cast<char>(level - 1);
    text += "]\n";
  }
  return text;
}

TEST(YamlTree, BillionLaughsFailsFast) {
  const std::string text = billion_laughs();
  const auto start = std::chrono::steady_clock::now();
  const auto tree = YamlTree::parse(text);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(tree.has_value());
  EXPECT_EQ(tree.error().message, "aliases replay more than 1000000 events");
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 100);
}

std::string flow_list(size_t count, const std::string& item) {
  std::string text = "[";
  for (size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    text += item;
  }
  return text + "]";
}

TEST(YamlTree, AliasBounds) {
  // Ten aliases of one anchor are fine at any time; an eleventh once 100 aliases are met is not.
  const std::string anchors = "a: &x 1\nb: &y 2\n";
  EXPECT_TRUE(YamlTree::parse(anchors + "c: " + flow_list(20, "*x") + "\n").has_value());
  const std::string many = anchors + "c: " + flow_list(99, "*y") + "\n";
  EXPECT_TRUE(YamlTree::parse(many + "d: " + flow_list(10, "*x") + "\n").has_value());
  EXPECT_EQ(parse_dump(many + "d: " + flow_list(11, "*x") + "\n"), "error: anchor \"x\" aliased more than 10 times");

  // Replays are counted by the events of what each alias stands for.
  const std::string big = "big: &b " + flow_list(99998, "0") + "\n";  // 100,000 events
  EXPECT_TRUE(YamlTree::parse(big + "r: " + flow_list(10, "*b") + "\n").has_value());
  EXPECT_EQ(parse_dump(big + "r: " + flow_list(11, "*b") + "\n"), "error: aliases replay more than 1000000 events");

  // Replayed scalar text counts against the scalar text bound: 57 MiB is fine, 64 MiB is not.
  const std::string mib = "s: &s " + std::string(1 << 20, 'x') + "\n";
  std::string text = mib + "l: &l " + flow_list(7, "*s") + "\n" + "r: " + flow_list(7, "*l") + "\n";
  EXPECT_TRUE(YamlTree::parse(text).has_value());
  EXPECT_EQ(parse_dump(text + "t: *l\n"), "error: scalar text beyond 67108864 bytes");
}

TEST(YamlTree, CountBounds) {
  EXPECT_TRUE(YamlTree::parse(flow_list(249999, "0")).has_value());  // with the list: 250,000 nodes
  EXPECT_EQ(parse_dump(flow_list(250000, "0")), "error: more than 250000 nodes");

  std::string anchors = "[";
  for (int i = 0; i <= 50000; ++i) anchors += (i ? ",&a" : "&a") + std::to_string(i) + " 0";
  EXPECT_EQ(parse_dump(anchors + "]"), "error: more than 50000 anchors");

  EXPECT_TRUE(YamlTree::parse(flow_list(10000, "{<<: {}}")).has_value());
  EXPECT_EQ(parse_dump(flow_list(10001, "{<<: {}}")), "error: more than 10000 merge keys");

  std::string aliases = "a: [";
  for (int i = 0; i < 5001; ++i) aliases += (i ? ",&a" : "&a") + std::to_string(i) + " 0";
  aliases += "]\nb: [";
  for (int i = 0; i < 5001; ++i) {
    for (int k = 0; k < 10; ++k) aliases += (i || k ? ",*a" : "*a") + std::to_string(i);
  }
  EXPECT_EQ(parse_dump(aliases + "]"), "error: more than 50000 aliases");
}

TEST(YamlTree, NodesKeepStyleTagAndPlace) {
  const std::string text = "k: !!str 'v'\n\xC3\xA4: \"w\"\nl: |\n  x\n";
  const auto tree = YamlTree::parse(text);
  ASSERT_TRUE(tree.has_value());
  const auto e = tree->children(tree->node(tree->root()));
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(tree->node(e[1]).style, YamlStyle::SingleQuoted);
  EXPECT_EQ(tree->tag(tree->node(e[1])), kYamlStrTag);
  EXPECT_EQ(tree->node(e[1]).byte_offset, 3u);
  EXPECT_EQ(tree->node(e[2]).byte_offset, 13u);
  EXPECT_EQ(tree->node(e[3]).byte_offset, 17u);  // bytes, not characters: "ä" is two
  EXPECT_EQ(tree->node(e[3]).style, YamlStyle::DoubleQuoted);
  EXPECT_EQ(tree->node(e[5]).style, YamlStyle::Literal);
  EXPECT_EQ(tree->text(tree->node(e[5])), "x\n");
  EXPECT_EQ(tree->node(tree->root()).style, YamlStyle::Block);
}

TEST(YamlTree, NullNodes) {
  const auto tree = YamlTree::parse("- ~\n- null\n- NULL\n- nUlL\n-\n- ''\n- '~'\n- !!null x\n- !!str ~\n- \"null\"\n");
  ASSERT_TRUE(tree.has_value());
  const auto items = tree->children(tree->node(tree->root()));
  const bool expected[] = {true, true, true, true, true, false, false, true, false, false};
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(tree->is_null(tree->node(items[i])), expected[i]) << i;
}

TEST(YamlTree, FailuresCarryPlaceAndExcerpt) {
  struct PlaceCase {
    std::string text;
    std::string rendered;
  };
  const PlaceCase cases[] = {
      {"a: 1\na: 2\n", "duplicate entry with key \"a\" at line 2 column 1, near \"a: 1\\na: 2\\n\""},
      {"\xC3\xA4\xC3\xA4: 1\n\xC3\xA4\xC3\xA4: 2\n",
       "duplicate entry with key \"\xC3\xA4\xC3\xA4\" at line 2 column 1, near \"\xC3\xA4\xC3\xA4: 1\\n\xC3\xA4\xC3\xA4: 2\\n\""},
      {"\xC3\xA4: [1, 2\n",
       "while parsing a flow sequence: did not find expected ',' or ']' at line 2 column 1, near \"\xC3\xA4: [1, 2\\n\""},
      {"a: b: c\n", "mapping values are not allowed in this context at line 1 column 5, near \"a: b: c\\n\""},
      {"a: \x01\n", "control characters are not allowed (#1) at line 1 column 4, near \"a: \\u{1}\\n\""},
      {"a: 1\n---\nb: 2\n",
       "the text holds more than one YAML document at line 2 column 1, near \"a: 1\\n---\\nb: 2\\n\""},
      {"\xEF\xBB\xBF" "a: 1\na: 2\n",
       "duplicate entry with key \"a\" at line 2 column 1, near \"\xEF\xBB\xBF" "a: 1\\na: 2\\n\""},
      {"x: 1\r\ny: [\r\n",
       "while parsing a flow node: did not find expected node content at line 3 column 1, near \"x: 1\\r\\ny: [\\r\\n\""},
  };
  for (const auto& c : cases) {
    const auto tree = YamlTree::parse(c.text);
    ASSERT_FALSE(tree.has_value()) << c.text;
    EXPECT_EQ(tree.error().render(c.text), c.rendered);
  }
}

TEST(YamlTree, ExcerptIsCutToARadiusOf64Bytes) {
  // The repeated key sits at byte 205; the excerpt runs from 64 bytes before to 64 bytes after,
  // never splitting a character ("é" is two bytes, the cut falls inside one).
  std::string text = "a: " + std::string(97, 'x') + "\nb: " + std::string(30, 'y') + "\n" + "c: ";
  for (int i = 0; i < 33; ++i) text += "\xC3\xA9";
  text += "\na: 2\nd: " + std::string(100, 'z') + "\n";
  const size_t at = text.find("\na: 2") + 1;
  ASSERT_EQ(at, 205u);
  const auto tree = YamlTree::parse(text);
  ASSERT_FALSE(tree.has_value());
  EXPECT_EQ(tree.error().byte_offset, at);
  std::string excerpt;
  for (int i = 0; i < 31; ++i) excerpt += "\xC3\xA9";  // 62 bytes, the 63rd one cut away
  excerpt += "\\na: 2\\nd: " + std::string(56, 'z');
  EXPECT_EQ(tree.error().render(text), "duplicate entry with key \"a\" at line 4 column 1, near \"" + excerpt + "\"");
}

}  // namespace
}  // namespace revaz::sdk
