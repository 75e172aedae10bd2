/*
 * Writes Meta as compact JSON by hand and reads it back through nlohmann's SAX interface with a
 * strict event-driven handler. parse_meta feeds the bytes to sax_parse, and MetaHandler follows
 * its position with state_, in_array_, pending_, elements_ and skip_depth_. Each known field's
 * value is stored into meta as it arrives and marked in seen_. Any rule broken sets error and
 * returns false, which stops the reader. The object form (keys in any order, unknown keys skipped
 * along with their nested values) and the six-element array form in kFieldNames order are both
 * accepted.
 */
#include "recording/tlrc/tlrc_meta.h"

#include <array>
#include <charconv>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "platform/debug_text.h"
#include "platform/utf8.h"

namespace revaz::recording {

namespace {

template <class Int>
void append_integer(std::string& out, Int value) {
  // The longest value, INT64_MIN, takes 20 characters with its sign, so the conversion cannot run
  // out of room.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;  // 24 characters hold every 64-bit integer
  out.append(buf, end);
}

// Standard JSON string escaping: quote, backslash and control characters; everything else,
// non-ASCII included, is written as it is.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// The enumerator order must match kFieldNames, because field_named and target cast an index
// straight into a Field. In the array form, the nth value is therefore the nth field.
enum class Field : uint8_t { Recorder, CreatedUnix, Sim, Source, TickRate, SampleHz };
constexpr size_t kFieldCount = 6;
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {"recorder", "createdUnix", "sim",
                                                                   "source",   "tickRate",    "sampleHz"};

// An unknown name gives nullopt, which leaves pending_ empty so the key's value is skipped.
std::optional<Field> field_named(std::string_view name) {
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (kFieldNames[i] == name) return static_cast<Field>(i);
  }
  return std::nullopt;
}

// What each field expects, in the words of the error messages.
std::string_view expected_of(Field f) {
  switch (f) {
    case Field::Recorder:
    case Field::Sim:
    case Field::Source: return "a string";
    case Field::CreatedUnix: return "i64";
    case Field::TickRate: return "i32";
    case Field::SampleHz: return "u32";
  }
  return {};
}

using Json = nlohmann::json;

// Builds a Meta from the reader's events. A value of the wrong kind ends the parse at once, as a
// repeated key does; missing keys are reported when the object closes.
class MetaHandler : public nlohmann::json_sax<Json> {
 public:
  Meta meta;
  std::string error;  // set when a rule of ours stopped the parse, or the reader's message

  bool null() override { return scalar("null"); }
  bool boolean(bool val) override {
    return scalar(val ? "boolean `true`" : "boolean `false`");
  }
  // The signed value is also passed reinterpreted as unsigned. When non_negative is false,
  // integer() uses only as_signed.
  bool number_integer(number_integer_t val) override { return integer(false, static_cast<uint64_t>(val), val); }
  bool number_unsigned(number_unsigned_t val) override { return integer(true, val, 0); }
  bool number_float(number_float_t, const string_t& text) override {
    std::string d = "floating point `";
    d += text;
    d += '`';
    return scalar(d);
  }
  // At the top level a string cannot be a Meta, and as a seventh array value it is an overflow.
  // The value of an ignored key is consumed. Only the recorder, sim and source fields accept a
  // string; any other target gives a type error.
  bool string(string_t& val) override {
    if (skip_depth_ > 0) return true;
    auto shown = [&] {
      std::string d = "string ";
      d += platform::debug_quote(val);
      return d;
    };
    if (state_ == State::Top) return type_error(shown(), "struct Meta");
    if (array_overflow()) return false;
    if (!value_wanted()) return value_done();
    const Field f = target();
    if (f != Field::Recorder && f != Field::Sim && f != Field::Source) return type_error(shown(), expected_of(f));
    text_field(f) = std::move(val);
    return stored(f);
  }
  bool binary(binary_t&) override { return scalar("bytes"); }

  bool start_object(std::size_t) override { return open("map", true); }
  bool start_array(std::size_t) override { return open("sequence", false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  // A known key already present in seen_ stops the parse at once. An unknown key may repeat
  // freely, since its value is only skipped.
  bool key(string_t& val) override {
    if (skip_depth_ > 0) return true;
    pending_ = field_named(val);
    if (pending_) {
      if (seen_[static_cast<size_t>(*pending_)]) {
        error = "duplicate field `";
        error += val;
        error += '`';
        return false;
      }
    }
    state_ = State::Value;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // The reader's message without its "[json.exception.parse_error.101] " tag.
    std::string_view what = ex.what();
    // A message with no leading bracket, or without "] " after it, is kept whole.
    if (!what.empty() && what.front() == '[') {
      const size_t close_at = what.find("] ");
      if (close_at != std::string_view::npos) what.remove_prefix(close_at + 2);
    }
    error = std::string(what);
    return false;
  }

 private:
  // Top is before the outer value, Key and Value alternate in the object form, Element is between
  // array values, and Done is after the outer close. Only Top is tested; the others record
  // progress.
  enum class State : uint8_t { Top, Key, Value, Element, Done };

  State state_ = State::Top;
  bool in_array_ = false;
  // elements_ also serves as the index of the field that the next array value fills.
  size_t elements_ = 0;               // values seen so far in the array form
  std::optional<Field> pending_;      // the known field whose value comes next
  uint64_t skip_depth_ = 0;           // nesting inside a value that is being ignored
  std::array<bool, kFieldCount> seen_{};

  // Callers first check value_wanted, so pending_ is set here whenever in_array_ is false. For
  // example, the third array value (elements_ 2) targets sim.
  Field target() const { return in_array_ ? static_cast<Field>(elements_) : *pending_; }

  std::string& text_field(Field f) {
    if (f == Field::Recorder) return meta.recorder;
    if (f == Field::Sim) return meta.sim;
    return meta.source;
  }

  bool type_error(std::string_view found, std::string_view expected) {
    error = "invalid type: ";
    error += found;
    error += ", expected ";
    error += expected;
    return false;
  }

  // Whether the next value belongs to a field; in the array form a seventh value is an error.
  bool value_wanted() {
    if (in_array_) return true;
    return pending_.has_value();
  }

  // This sets the message but returns true; each caller then returns false to stop the reader.
  bool array_overflow() {
    if (in_array_ && elements_ >= kFieldCount) {
      error = "trailing characters";
      return true;
    }
    return false;
  }

  bool stored(Field f) {
    seen_[static_cast<size_t>(f)] = true;
    return value_done();
  }

  // Called for stored values and for skipped ones alike. In the object form it clears pending_, so
  // a value that arrives without a known key is treated as ignored.
  bool value_done() {
    if (in_array_) {
      ++elements_;
      state_ = State::Element;
    } else {
      pending_.reset();
      state_ = State::Key;
    }
    return true;
  }

  // A scalar that is not a string or an in-range integer: skipped when ignored, else an error.
  bool scalar(std::string_view found) {
    if (skip_depth_ > 0) return true;
    // A bare scalar as the whole document is refused with the "struct Meta" expectation.
    if (state_ == State::Top) return type_error(found, "struct Meta");
    if (array_overflow()) return false;
    if (!value_wanted()) return value_done();
    return type_error(found, expected_of(target()));
  }

  // shown is built from whichever argument holds the real value. Range failures read, for example,
  // "invalid value: integer `-1`, expected u32" for sampleHz. An integer aimed at a text field is
  // a type error instead.
  bool integer(bool non_negative, uint64_t as_unsigned, int64_t as_signed) {
    std::string shown = "integer `";
    if (non_negative) {
      shown += std::to_string(as_unsigned);
    } else {
      shown += std::to_string(as_signed);
    }
    shown += '`';
    // A skipped value or a top-level integer goes through scalar, which either ignores it or
    // reports a type error.
    if (skip_depth_ > 0 || state_ == State::Top) return scalar(shown);
    if (array_overflow()) return false;
    if (!value_wanted()) return value_done();
    const Field f = target();
    auto out_of_range = [&] {
      error = "invalid value: ";
      error += shown;
      error += ", expected ";
      error += expected_of(f);
      return false;
    };
    switch (f) {
      case Field::CreatedUnix:
        // Only the unsigned form can exceed int64; a negative value already fits.
        if (non_negative && as_unsigned > static_cast<uint64_t>(INT64_MAX)) return out_of_range();
        meta.createdUnix = non_negative ? static_cast<int64_t>(as_unsigned) : as_signed;
        break;
      case Field::TickRate:
        // Example: tickRate 2147483648 is refused, while −2147483648 is stored.
        if (non_negative ? as_unsigned > static_cast<uint64_t>(INT32_MAX) : as_signed < INT32_MIN) {
          return out_of_range();
        }
        meta.tickRate = static_cast<int32_t>(non_negative ? static_cast<int64_t>(as_unsigned) : as_signed);
        break;
      case Field::SampleHz:
        if (!non_negative || as_unsigned > UINT32_MAX) return out_of_range();
        meta.sampleHz = static_cast<uint32_t>(as_unsigned);
        break;
      default: return type_error(shown, expected_of(f));
    }
    return stored(f);
  }

  // At the top level this decides between the object and array forms. Inside an ignored value it
  // only deepens the skip. As the value of a known field it is a type error, e.g. {"sim":{}} gives
  // "invalid type: map, expected a string".
  bool open(std::string_view found, bool object) {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    if (state_ == State::Top) {
      in_array_ = !object;
      state_ = object ? State::Key : State::Element;
      return true;
    }
    if (array_overflow()) return false;
    if (!value_wanted()) {  // the value of an ignored key: skip it whole
      // close() brings this back to 0 at the matching end, then finishes the ignored value through
      // value_done.
      skip_depth_ = 1;
      return true;
    }
    return type_error(found, expected_of(target()));
  }

  // Outside a skipped value this is the outer container's end, since open refuses any nested
  // container that is not skipped. A short array fails first, e.g. five values give "invalid
  // length 5, expected struct Meta with 6 elements". After that, every field must have been seen.
  bool close() {
    if (skip_depth_ > 0) {
      if (--skip_depth_ == 0) return value_done();
      return true;
    }
    if (in_array_ && elements_ < kFieldCount) {
      error = "invalid length " + std::to_string(elements_) + ", expected struct Meta with 6 elements";
      return false;
    }
    for (size_t i = 0; i < kFieldCount; ++i) {
      if (!seen_[i]) {
        error = "missing field `";
        error += kFieldNames[i];
        error += '`';
        return false;
      }
    }
    state_ = State::Done;
    return true;
  }
};

RecordError meta_error(std::string_view message) {
  std::string reason = "meta: ";
  // The JSON reader quotes the bytes it last read, which need not be UTF-8.
  reason += platform::utf8_lossy(message);
  return RecordError::invalid_format(kTlrcFormat, std::move(reason));
}

}  // namespace

// UTF-8 is checked first because append_json_string copies non-ASCII bytes unchanged. Keys are
// always written in kFieldNames order and integers in decimal.
RecordResult<std::string> encode_meta(const Meta& meta) {
  for (const std::string* text : {&meta.recorder, &meta.sim, &meta.source}) {
    if (!platform::is_valid_utf8(*text)) return platform::unexpected(RecordError::invalid_format(kTlrcFormat, "meta text is not UTF-8"));
  }
  std::string out;
  out.reserve(96 + meta.recorder.size() + meta.sim.size() + meta.source.size());
  out += "{\"recorder\":";
  append_json_string(out, meta.recorder);
  out += ",\"createdUnix\":";
  append_integer(out, meta.createdUnix);
  out += ",\"sim\":";
  append_json_string(out, meta.sim);
  out += ",\"source\":";
  append_json_string(out, meta.source);
  out += ",\"tickRate\":";
  append_integer(out, meta.tickRate);
  out += ",\"sampleHz\":";
  append_integer(out, meta.sampleHz);
  out += '}';
  return out;
}

RecordResult<Meta> parse_meta(std::span<const uint8_t> payload) {
  MetaHandler handler;
  try {
    // With strict set, only whitespace may follow the value. Since comments are not ignored, they
    // are parse errors.
    const bool ok = Json::sax_parse(payload.begin(), payload.end(), &handler, Json::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
    if (!ok) return platform::unexpected(meta_error(handler.error));
  } catch (const std::exception& e) {
    return platform::unexpected(meta_error(e.what()));
  }
  // Reached only when the parse succeeded, which means close() has confirmed that all six fields
  // were stored.
  return std::move(handler.meta);
}

}  // namespace revaz::recording
