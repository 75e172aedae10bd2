#include "analysis/bests/bests_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "sdk/session/decimal_float.h"

namespace revaz::analysis {

namespace {

// ---- writing ----

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// The shortest round-trip digits of the value in scientific form ("1.2345e+03"), laid out as the
// file writes numbers.
template <class Float>
void append_number(std::string& out, Float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<size_t>(result.ptr - buf));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const size_t e_at = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e_at)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e_at + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  // value = 0.digits x 10^point
  const int point = exponent + 1;
  const auto n = static_cast<int>(digits.size());
  if (exponent >= -5 && exponent < 16) {
    if (point >= n) {
      out += digits;
      out.append(static_cast<size_t>(point - n), '0');
      out += ".0";
    } else if (point > 0) {
      out.append(digits, 0, static_cast<size_t>(point));
      out += '.';
      out.append(digits, static_cast<size_t>(point));
    } else {
      out += "0.";
      out.append(static_cast<size_t>(-point), '0');
      out += digits;
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  out += std::to_string(exponent);
}

template <class Float>
void append_number_list(std::string& out, const std::vector<Float>& values) {
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    append_number(out, values[i]);
  }
  out += ']';
}

// ---- reading ----

// A parsed JSON value. Objects keep their keys in order; a repeated key never gets this far.
struct JsonNode {
  enum class Type : uint8_t { Null, Bool, Integer, Float, String, Array, Object };
  Type type = Type::Null;
  bool negative = false;      // Integer: the value is `signed_value`, else `unsigned_value`
  uint64_t unsigned_value = 0;
  int64_t signed_value = 0;
  std::string text;           // String: the text; Float: the number as written
  std::vector<JsonNode> items;
  std::vector<std::string> keys;  // Object: one per item
};

using Json = nlohmann::json;

// Deeper nesting than the format's own is refused at once, so a hostile file cannot build a
// deep tree; objects have at most six keys, so more than that is refused early too.
constexpr size_t kMaxDepth = 3;
constexpr size_t kMaxObjectKeys = 6;

class TreeBuilder : public nlohmann::json_sax<Json> {
 public:
  JsonNode root;

  bool null() override { return add(JsonNode{}); }
  bool boolean(bool) override {
    JsonNode n;
    n.type = JsonNode::Type::Bool;
    return add(std::move(n));
  }
  bool number_integer(number_integer_t val) override {
    JsonNode n;
    n.type = JsonNode::Type::Integer;
    n.negative = val < 0;
    n.signed_value = val;
    n.unsigned_value = static_cast<uint64_t>(val);
    return add(std::move(n));
  }
  bool number_unsigned(number_unsigned_t val) override {
    JsonNode n;
    n.type = JsonNode::Type::Integer;
    n.unsigned_value = val;
    return add(std::move(n));
  }
  bool number_float(number_float_t, const string_t& text) override {
    JsonNode n;
    n.type = JsonNode::Type::Float;
    n.text = text;
    return add(std::move(n));
  }
  bool string(string_t& val) override {
    JsonNode n;
    n.type = JsonNode::Type::String;
    n.text = std::move(val);
    return add(std::move(n));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(JsonNode::Type::Object); }
  bool start_array(std::size_t) override { return open(JsonNode::Type::Array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& val) override {
    JsonNode& object = *stack_.back();
    if (object.keys.size() >= kMaxObjectKeys) return false;
    for (const std::string& k : object.keys) {
      if (k == val) return false;  // a repeated key
    }
    object.keys.push_back(std::move(val));
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  std::vector<JsonNode*> stack_;
  bool has_root_ = false;

  bool add(JsonNode node) {
    if (stack_.empty()) {
      if (has_root_) return false;
      root = std::move(node);
      has_root_ = true;
      return true;
    }
    stack_.back()->items.push_back(std::move(node));
    return true;
  }

  bool open(JsonNode::Type type) {
    if (stack_.size() >= kMaxDepth) return false;
    JsonNode node;
    node.type = type;
    if (stack_.empty()) {
      if (has_root_) return false;
      root = std::move(node);
      has_root_ = true;
      stack_.push_back(&root);
    } else {
      JsonNode& parent = *stack_.back();
      parent.items.push_back(std::move(node));
      stack_.push_back(&parent.items.back());
    }
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }
};

// The values of a record's fields in declaration order, from either the object form (every key
// exactly once, no other) or the array form (exactly that many values).
template <size_t N>
std::optional<std::array<const JsonNode*, N>> record_fields(const JsonNode& node,
                                                             const std::array<std::string_view, N>& names) {
  std::array<const JsonNode*, N> fields{};
  if (node.type == JsonNode::Type::Array) {
    if (node.items.size() != N) return std::nullopt;
    for (size_t i = 0; i < N; ++i) fields[i] = &node.items[i];
    return fields;
  }
  if (node.type != JsonNode::Type::Object || node.items.size() != N) return std::nullopt;
  for (size_t k = 0; k < node.keys.size(); ++k) {
    size_t i = 0;
    while (i < N && names[i] != node.keys[k]) ++i;
    if (i == N) return std::nullopt;  // unknown key; with N distinct keys none can be missing
    fields[i] = &node.items[k];
  }
  return fields;
}

std::optional<float> as_f32(const JsonNode& n) {
  if (n.type == JsonNode::Type::Integer) {
    return n.negative ? static_cast<float>(n.signed_value) : static_cast<float>(n.unsigned_value);
  }
  if (n.type == JsonNode::Type::Float) return sdk::parse_decimal_float(n.text);
  return std::nullopt;
}

std::optional<double> as_f64(const JsonNode& n) {
  if (n.type == JsonNode::Type::Integer) {
    return n.negative ? static_cast<double>(n.signed_value) : static_cast<double>(n.unsigned_value);
  }
  if (n.type == JsonNode::Type::Float) return sdk::parse_decimal_double(n.text);
  return std::nullopt;
}

template <class Float, class Convert>
bool read_number_list(const JsonNode& n, std::vector<Float>& out, Convert convert) {
  if (n.type != JsonNode::Type::Array) return false;
  out.reserve(n.items.size());
  for (const JsonNode& item : n.items) {
    const std::optional<Float> v = convert(item);
    if (!v) return false;
    out.push_back(*v);
  }
  return true;
}

bool read_string(const JsonNode& n, std::string& out) {
  if (n.type != JsonNode::Type::String) return false;
  out = n.text;
  return true;
}

bool read_key(const JsonNode& n, BestsKey& key) {
  const auto f = record_fields<3>(n, {"carPath", "trackName", "config"});
  return f && read_string(*(*f)[0], key.carPath) && read_string(*(*f)[1], key.trackName) &&
         read_string(*(*f)[2], key.config);
}

bool read_best_lap(const JsonNode& n, BestLap& lap) {
  const auto f = record_fields<2>(n, {"sectors", "timeS"});
  return f && read_number_list<double>(*(*f)[0], lap.sectors, as_f64) &&
         read_number_list<float>(*(*f)[1], lap.timeS, as_f32);
}

bool read_version(const JsonNode& n, uint8_t& version) {
  if (n.type != JsonNode::Type::Integer || n.negative || n.unsigned_value > 255) return false;
  version = static_cast<uint8_t>(n.unsigned_value);
  return true;
}

// The library reads the integer "-0" as 0 and gives no text for integers, so the sign of such a
// zero would be lost. Outside strings every integer "-0" becomes "-0.0", which it reads as the
// float it is. None when the text has no such number (the usual case: nothing is copied).
std::optional<std::string> with_negative_zeros_as_floats(std::span<const uint8_t> text) {
  const auto is_digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  std::optional<std::string> out;
  bool in_string = false;
  size_t copied = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
      continue;
    }
    if (c != '-' || i + 1 >= text.size() || text[i + 1] != '0') continue;
    const size_t after = i + 2;
    if (after < text.size() && (is_digit(text[after]) || text[after] == '.' || text[after] == 'e' || text[after] == 'E')) {
      continue;
    }
    if (!out) out.emplace();
    out->append(reinterpret_cast<const char*>(text.data()) + copied, after - copied);
    *out += ".0";
    copied = after;
  }
  if (out) out->append(reinterpret_cast<const char*>(text.data()) + copied, text.size() - copied);
  return out;
}

}  // namespace

void append_json_number(std::string& out, float value) { append_number(out, value); }
void append_json_number(std::string& out, double value) { append_number(out, value); }

std::string write_bests_json(const Bests& b) {
  std::string out;
  out.reserve(256 + b.key.carPath.size() + b.key.trackName.size() + b.key.config.size() +
              16 * (b.sectorStarts.size() + b.bestSectors.size() + b.bestLap.sectors.size()) +
              12 * b.bestLap.timeS.size());
  out += "{\"version\":";
  out += std::to_string(b.version);
  out += ",\"key\":{\"carPath\":";
  append_json_string(out, b.key.carPath);
  out += ",\"trackName\":";
  append_json_string(out, b.key.trackName);
  out += ",\"config\":";
  append_json_string(out, b.key.config);
  out += "},\"trackM\":";
  append_number(out, b.trackM);
  out += ",\"sectorStarts\":";
  append_number_list(out, b.sectorStarts);
  out += ",\"bestLap\":{\"sectors\":";
  append_number_list(out, b.bestLap.sectors);
  out += ",\"timeS\":";
  append_number_list(out, b.bestLap.timeS);
  out += "},\"bestSectors\":";
  append_number_list(out, b.bestSectors);
  out += '}';
  return out;
}

std::optional<Bests> read_bests_json(std::span<const uint8_t> text) {
  // The JSON library ends its input at a zero byte and skips a leading byte-order mark; neither
  // belongs in a bests file, and a file followed by zeros (as a crash can leave it) is not one.
  if (std::find(text.begin(), text.end(), uint8_t{0}) != text.end()) return std::nullopt;
  if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) return std::nullopt;
  const std::optional<std::string> rewritten = with_negative_zeros_as_floats(text);
  if (rewritten) text = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rewritten->data()), rewritten->size());
  TreeBuilder builder;
  try {
    if (!Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/false)) {
      return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto f = record_fields<6>(builder.root,
                                  {"version", "key", "trackM", "sectorStarts", "bestLap", "bestSectors"});
  if (!f) return std::nullopt;
  Bests b;
  const std::optional<float> track = as_f32(*(*f)[2]);
  if (!read_version(*(*f)[0], b.version) || !read_key(*(*f)[1], b.key) || !track ||
      !read_number_list<float>(*(*f)[3], b.sectorStarts, as_f32) || !read_best_lap(*(*f)[4], b.bestLap) ||
      !read_number_list<double>(*(*f)[5], b.bestSectors, as_f64)) {
    return std::nullopt;
  }
  b.trackM = *track;
  return b;
}

}  // namespace revaz::analysis
