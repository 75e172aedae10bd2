// Typed readers from the YAML tree to the session-info records, and parse_session_info.
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "sdk/session/session_info.h"
#include "sdk/session/session_rewrite.h"
#include "sdk/session/white_space.h"
#include "sdk/session/yaml_scalar.h"
#include "sdk/session/yaml_tree.h"

namespace revaz::sdk {

namespace {

// Message for every way a node fails to be a Raw: not a scalar, a tag other than the string or
// integer tag, or a plain scalar that looks like a number or a boolean but does not fit the
// integer kind.
constexpr std::string_view kRawMismatch = "data did not match any variant of untagged enum Raw";

// Where in the document the reader is, for messages: WeekendInfo.TrackID, Drivers[3].
struct PathStep {
  // The mapping key of this step. An empty key marks a sequence step, which uses index instead;
  // every field key in the record specs below is non-empty.
  std::string_view key;
  size_t index = 0;
};

// Walks the tree for the typed readers and keeps the first failure. Callers enter a path step
// before reading a child and leave it afterwards, so a failure message can say where it happened.
// Each reader returns false as soon as fail has stored the error, and parse_session_info then
// renders error().
class Reader {
 public:
  explicit Reader(const YamlTree& tree) : tree_(tree) {}

  const YamlTree& tree() const { return tree_; }
  const YamlNode& node(YamlNodeId id) const { return tree_.node(id); }
  YamlError& error() { return error_; }

  // enter and leave pair around each child read. A failed read returns at once without leave; the
  // path is not used again after fail has built its text.
  void enter(std::string_view key) { path_.push_back(PathStep{key, 0}); }
  void enter(size_t index) { path_.push_back(PathStep{{}, index}); }
  void leave() { path_.pop_back(); }

  bool fail(YamlNodeId at, std::string message) {
    // Keys are joined by dots and indices go in brackets with no dot before them. For example, the
    // steps DriverInfo, Drivers, 3 and UserName give "DriverInfo.Drivers[3].UserName: " ahead of
    // the message.
    std::string text;
    for (size_t i = 0; i < path_.size(); ++i) {
      if (path_[i].key.empty()) {
        text += '[';
        text += std::to_string(path_[i].index);
        text += ']';
      } else {
        if (i > 0) text += '.';
        text += path_[i].key;
      }
    }
    if (!text.empty()) text += ": ";
    text += message;
    // Stores the text with the byte offset of the failing node, so YamlError::render can add line,
    // column and excerpt. It returns false so callers can write return r.fail(...).
    error_ = YamlError{std::move(text), tree_.raw_node(at).byte_offset};
    return false;
  }

  // "invalid type: <what the node is>, expected <expected>"
  bool type_error(YamlNodeId at, std::string_view expected) {
    // Example: a mapping where an i32 is wanted gives "invalid type: map, expected i32".
    std::string message = "invalid type: ";
    message += describe(at);
    message += ", expected ";
    message += expected;
    return fail(at, std::move(message));
  }

  // Used when the text is a well-formed number that does not fit the type. It quotes the trimmed
  // text itself, cut to 64 bytes with "..." added, e.g. "invalid value: integer `99999999999`,
  // expected i32".
  bool value_error(YamlNodeId at, std::string_view what, std::string_view expected) {
    std::string message = "invalid value: ";
    message += what;
    // The text passed the number grammar: printable ASCII, only its length needs a bound.
    const std::string_view number = trim_yaml_blanks(tree_.text(node(at)));
    message += " `";
    message += number.substr(0, 64);
    if (number.size() > 64) message += "...";
    message += "`, expected ";
    message += expected;
    return fail(at, std::move(message));
  }

  // The scalar text of a node that may hold a value of the type tagged `type_tag`: a scalar
  // without an explicit tag or with that tag. Fails with a type error otherwise.
  bool scalar_of(YamlNodeId id, std::string_view type_tag, std::string_view expected, std::string_view& text) {
    const YamlNode& n = node(id);
    // A null scalar is rejected here too, so readers that allow null must test for it before
    // calling this, as the optional reader does.
    if (n.kind != YamlKind::Scalar || tree_.is_null(n)) return type_error(id, expected);
    const std::string_view tag = tree_.tag(n);
    // An explicit tag must be exactly the expected one: a numeric text under the string tag is a
    // type error when an integer is wanted.
    if (!tag.empty() && tag != type_tag) return type_error(id, expected);
    text = tree_.text(n);
    return true;
  }

 private:
  // The "what it is" part of a type error: "sequence", "map", "null", or for any other scalar
  // "string" and its quoted text. When a tag is present, "value tagged <tag> " comes first. A
  // scalar is described as a string whatever its content.
  std::string describe(YamlNodeId id) const {
    const YamlNode& n = node(id);
    switch (n.kind) {
      case YamlKind::Sequence: return "sequence";
      case YamlKind::Mapping: return "map";
      default: break;
    }
    if (tree_.is_null(n)) return "null";
    std::string out;
    const std::string_view tag = tree_.tag(n);
    if (!tag.empty()) {
      out += "value tagged ";
      out += tag;
      out += ' ';
    }
    out += "string ";
    out += quote_for_message(tree_.text(n));
    return out;
  }

  // Borrowed; the tree must outlive the reader.
  const YamlTree& tree_;
  // Meaningful only after a read has returned false.
  YamlError error_;
  std::vector<PathStep> path_;
};

// ---- scalars ---------------------------------------------------------------------------------

template <class T>
constexpr std::string_view integer_name() {
  // Type names used in messages. Any type other than the two signed widths is called u32, which
  // covers the three instantiations below.
  if constexpr (std::is_same_v<T, int32_t>) return "i32";
  else if constexpr (std::is_same_v<T, int64_t>) return "i64";
  else return "u32";
}

// Reads an untagged or integer-tagged scalar into T. A number that parses but does not fit T is an
// invalid value; anything else is an invalid type. For int32_t, "300" fits, "9999999999" gives a
// value error and "abc" a type error. Null and non-scalars fail in scalar_of first.
template <class T>
bool read_integer(Reader& r, YamlNodeId id, T& out) {
  std::string_view text;
  if (!r.scalar_of(id, kYamlIntTag, integer_name<T>(), text)) return false;
  switch (parse_yaml_int(text, out)) {
    case ScalarRead::Ok: return true;
    case ScalarRead::OutOfRange: return r.value_error(id, "integer", integer_name<T>());
    case ScalarRead::Invalid: break;
  }
  return r.type_error(id, integer_name<T>());
}

bool read_value(Reader& r, YamlNodeId id, int32_t& out) { return read_integer(r, id, out); }
bool read_value(Reader& r, YamlNodeId id, int64_t& out) { return read_integer(r, id, out); }
bool read_value(Reader& r, YamlNodeId id, uint32_t& out) { return read_integer(r, id, out); }

bool read_value(Reader& r, YamlNodeId id, float& out) {
  std::string_view text;
  if (!r.scalar_of(id, kYamlFloatTag, "f32", text)) return false;
  // Out of range for f32 is an invalid value; text that is no float at all is an invalid type.
  switch (parse_yaml_float(text, out)) {
    case ScalarRead::Ok: return true;
    case ScalarRead::OutOfRange: return r.value_error(id, "floating point", "f32");
    case ScalarRead::Invalid: break;
  }
  return r.type_error(id, "f32");
}

bool read_value(Reader& r, YamlNodeId id, bool& out) {
  std::string_view text;
  if (!r.scalar_of(id, kYamlBoolTag, "a boolean", text)) return false;
  // Only text that parse_yaml_bool accepts counts; any other scalar, a number included, is a type
  // error.
  const auto value = parse_yaml_bool(text);
  if (!value) return r.type_error(id, "a boolean");
  out = *value;
  return true;
}

bool read_value(Reader& r, YamlNodeId id, std::string& out) {
  std::string_view text;
  // Any untagged non-null scalar is taken as text, so a plain 42 reads as the string "42". Of the
  // explicit tags, only the string tag is accepted.
  if (!r.scalar_of(id, kYamlStrTag, "a string", text)) return false;
  out.assign(text);
  return true;
}

template <class T>
bool read_value(Reader& r, YamlNodeId id, std::optional<T>& out) {
  // Null leaves the optional empty. Any other node is read as T, and a failure there fails the
  // whole read rather than leaving the optional empty.
  if (r.tree().is_null(r.node(id))) {
    out.reset();
    return true;
  }
  T value{};
  if (!read_value(r, id, value)) return false;
  out = std::move(value);
  return true;
}

// ---- Raw and its two converters ---------------------------------------------------------------

// The integer-or-text value of the incident limit and the colours. The integer kind takes a plain
// scalar that reads as an integer within [min, max]; the text kind any quoted scalar and any plain
// scalar that is no null, boolean word, integer or float.
struct Raw {
  // Selects which of the two following members holds the value.
  bool is_integer = false;
  int64_t integer = 0;
  // The scalar's text as the tree gives it, untrimmed; the converters trim it.
  std::string_view text;
};

// Chooses the kind. The string tag, or an untagged scalar in any non-plain style, is text as
// written. An untagged or integer-tagged plain scalar that parses into T is the integer kind.
// Anything else is text only when it is untagged and not integer-like, boolean or float. With T =
// uint32_t, plain -3 is integer-like but does not parse, so it fails with kRawMismatch, while '-3'
// in quotes is text.
template <class T>
bool read_raw(Reader& r, YamlNodeId id, Raw& out) {
  const YamlNode& n = r.node(id);
  if (n.kind != YamlKind::Scalar) return r.fail(id, std::string(kRawMismatch));
  const std::string_view tag = r.tree().tag(n);
  const std::string_view text = r.tree().text(n);
  const bool as_text = tag == kYamlStrTag || (tag.empty() && n.style != YamlStyle::Plain);
  if (as_text) {
    out.is_integer = false;
    out.text = text;
    return true;
  }
  if (!tag.empty() && tag != kYamlIntTag) return r.fail(id, std::string(kRawMismatch));
  T value{};
  if (parse_yaml_int(text, value) == ScalarRead::Ok) {
    out.is_integer = true;
    out.integer = static_cast<int64_t>(value);
    return true;
  }
  // Reached by a plain scalar that did not parse into T. An integer tag, an integer outside T's
  // range, a boolean word or a float all fail here, e.g. 1.5 or 99999999999 for uint32_t.
  if (!tag.empty() || is_yaml_integer(text) || parse_yaml_bool(text) || is_yaml_float(text)) {
    return r.fail(id, std::string(kRawMismatch));
  }
  out.is_integer = false;
  out.text = text;
  return true;
}

// A limit written as text: trimmed, an optional sign and decimal digits (leading zeros allowed),
// within 0 to 2^31-1; "-0" is 0.
std::optional<int32_t> incident_limit_from_text(std::string_view text) {
  // Examples: " +007 " gives 7 and "-0" gives 0, while "-5", "2147483648", "+" and "" give none.
  text = trim_white_space(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after every digit, so value never exceeds (2^31-1)*10+9 and the int64_t cannot
    // overflow on long inputs.
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  if (negative && value != 0) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Null, and an integer outside 0 to 2^31-1, both leave IncidentLimit empty without an error; only
// a node that is no Raw fails. Integers beyond int64_t are mismatches in read_raw.
bool read_incident_limit(Reader& r, YamlNodeId id, WeekendOptions& out) {
  // Reset first so both early returns leave the limit empty.
  out.IncidentLimit.reset();
  if (r.tree().is_null(r.node(id))) return true;
  Raw raw;
  if (!read_raw<int64_t>(r, id, raw)) return false;
  if (raw.is_integer) {
    if (raw.integer >= 0 && raw.integer <= std::numeric_limits<int32_t>::max()) {
      out.IncidentLimit = static_cast<int32_t>(raw.integer);
    }
  } else {
    out.IncidentLimit = incident_limit_from_text(raw.text);
  }
  return true;
}

// Value of one hexadecimal digit in either case, or -1 so the caller rejects the text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A colour written as text: trimmed, every leading "0x" and then every leading "#" removed, one
// "+" allowed, then hexadecimal digits worth at most 0xFFFFFFFF. The simulator writes
// "0xundefined" for a licence without colour; that and every other malformed text give none.
std::optional<uint32_t> color_from_text(std::string_view text) {
  // Examples: "0x0x#FF8800" gives 0xFF8800 and "+abc" gives 0xABC. "0xFF00FF00" fits 32 bits and
  // keeps its low 24, 0x00FF00. "0xundefined" stops at 'u' and gives none, and "-1" gives none at
  // '-'.
  text = trim_white_space(text);
  while (text.starts_with("0x")) text.remove_prefix(2);
  while (text.starts_with("#")) text.remove_prefix(1);
  // A sign alone has no digits. A leading '-' followed by digits is rejected by hex_digit in the
  // loop below.
  if (text.empty() || text == "+" || text == "-") return std::nullopt;
  if (text[0] == '+') text.remove_prefix(1);
  uint64_t value = 0;
  for (const char c : text) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(d);
    // Checked per digit, so value stays below 2^36 and the uint64_t cannot wrap.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  // Only the low 24 bits are kept, the same as for integer colours in read_color.
  return static_cast<uint32_t>(value & 0xFFFFFF);
}

// Null gives no colour. An integer must fit uint32_t, so negatives fail in read_raw; it is then
// masked to 24 bits, e.g. 4278190335 (0xFF0000FF) gives 0x0000FF. Text goes through
// color_from_text, whose failures give no colour rather than an error.
bool read_color(Reader& r, YamlNodeId id, std::optional<uint32_t>& out) {
  out.reset();
  if (r.tree().is_null(r.node(id))) return true;
  Raw raw;
  if (!read_raw<uint32_t>(r, id, raw)) return false;
  if (raw.is_integer) {
    out = static_cast<uint32_t>(raw.integer) & 0xFFFFFFu;
  } else {
    out = color_from_text(raw.text);
  }
  return true;
}

// ---- records ----------------------------------------------------------------------------------

template <class R>
struct Field {
  // Compared exactly, case included, with the mapping key.
  std::string_view key;
  // Reads the value node into its part of the record. It is a plain function pointer so the field
  // tables can be constexpr arrays.
  bool (*read)(Reader&, YamlNodeId, R&);
};

// Specialised below for each record, with the type name used in messages and its field table. A
// type without a specialisation is no Record.
template <class R>
struct RecordSpec;

template <class R>
concept Record = requires { RecordSpec<R>::name; };

// Declared ahead so the vector and member readers below can name the record overload before its
// definition.
template <Record R>
bool read_value(Reader& r, YamlNodeId id, R& out);

template <class T>
bool read_value(Reader& r, YamlNodeId id, std::vector<T>& out) {
  // Null gives an empty vector. The vector is sized first and each item is read in place.
  out.clear();
  const YamlNode& n = r.node(id);
  if (r.tree().is_null(n)) return true;
  if (n.kind != YamlKind::Sequence) return r.type_error(id, "a sequence");
  const auto items = r.tree().children(n);
  out.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // Each index joins the path, so a failure reads like "SessionInfo.Sessions[2].SessionNum:
    // ...".
    r.enter(i);
    if (!read_value(r, items[i], out[i])) return false;
    r.leave();
  }
  return true;
}

// Turns a member pointer into the Field function type. Each instantiation reads into
// record.*Member with the read_value overload matching the member's type.
template <class R, auto Member>
bool read_member(Reader& r, YamlNodeId id, R& record) {
  return read_value(r, id, record.*Member);
}

// A key of a record mapping must be a scalar that reads as text.
bool check_key(Reader& r, YamlNodeId id, std::string_view record_name) {
  const YamlNode& key = r.node(id);
  const std::string_view tag = r.tree().tag(key);
  // A plain untagged key such as 123 still passes, since only the kind, null and the tag are
  // checked; it then matches no field and is skipped.
  if (key.kind != YamlKind::Scalar || r.tree().is_null(key) || (!tag.empty() && tag != kYamlStrTag)) {
    std::string expected = "a field name of ";
    expected += record_name;
    return r.type_error(id, expected);
  }
  return true;
}

// out is reset to R{} first, so absent keys keep default values and null gives an all-default
// record. Entries are visited in document order, alternating key and value; the i + 1 bound keeps
// the value index in range.
template <Record R>
bool read_value(Reader& r, YamlNodeId id, R& out) {
  using Spec = RecordSpec<R>;
  out = R{};
  const YamlNode& n = r.node(id);
  if (r.tree().is_null(n)) return true;
  if (n.kind != YamlKind::Mapping) return r.type_error(id, Spec::name);
  // One bit of seen per field, so a table may hold at most 64 fields.
  static_assert(Spec::fields.size() <= 64);
  uint64_t seen = 0;
  const auto entries = r.tree().children(n);
  for (size_t i = 0; i + 1 < entries.size(); i += 2) {
    if (!check_key(r, entries[i], Spec::name)) return false;
    const std::string_view key = r.tree().text(r.node(entries[i]));
    // Linear search; the largest table here has 30 fields.
    size_t f = 0;
    while (f < Spec::fields.size() && Spec::fields[f].key != key) ++f;
    if (f == Spec::fields.size()) continue;  // not ours: skipped (the tree has checked it through)
    // Bit f marks field f as read, so a second TrackID key fails at that key with "duplicate field
    // `TrackID`". Unknown keys are not tracked, so their repeats pass.
    const uint64_t bit = uint64_t{1} << f;
    if (seen & bit) {
      std::string message = "duplicate field `";
      message += Spec::fields[f].key;
      message += '`';
      return r.fail(entries[i], std::move(message));
    }
    seen |= bit;
    r.enter(Spec::fields[f].key);
    if (!Spec::fields[f].read(r, entries[i + 1], out)) return false;
    r.leave();
  }
  return true;
}

// The key text and the member share one name.
#define REVAZ_FIELD(R, name) Field<R>{#name, &read_member<R, &R::name>}

// IncidentLimit goes through read_incident_limit, which accepts an integer or text, instead of a
// typed member read.
template <>
struct RecordSpec<WeekendOptions> {
  static constexpr std::string_view name = "struct WeekendOptions";
  static constexpr std::array<Field<WeekendOptions>, 1> fields = {
      Field<WeekendOptions>{"IncidentLimit", &read_incident_limit},
  };
};

template <>
struct RecordSpec<WeekendInfo> {
  static constexpr std::string_view name = "struct WeekendInfo";
  static constexpr std::array<Field<WeekendInfo>, 26> fields = {
      REVAZ_FIELD(WeekendInfo, TrackName),
      REVAZ_FIELD(WeekendInfo, TrackID),
      REVAZ_FIELD(WeekendInfo, TrackLength),
      REVAZ_FIELD(WeekendInfo, TrackDisplayName),
      REVAZ_FIELD(WeekendInfo, TrackDisplayShortName),
      REVAZ_FIELD(WeekendInfo, TrackConfigName),
      REVAZ_FIELD(WeekendInfo, TrackCity),
      REVAZ_FIELD(WeekendInfo, TrackCountry),
      REVAZ_FIELD(WeekendInfo, TrackNumTurns),
      REVAZ_FIELD(WeekendInfo, TrackType),
      REVAZ_FIELD(WeekendInfo, SimMode),
      REVAZ_FIELD(WeekendInfo, SeriesID),
      REVAZ_FIELD(WeekendInfo, SeasonID),
      REVAZ_FIELD(WeekendInfo, SessionID),
      REVAZ_FIELD(WeekendInfo, SubSessionID),
      REVAZ_FIELD(WeekendInfo, LeagueID),
      REVAZ_FIELD(WeekendInfo, Official),
      REVAZ_FIELD(WeekendInfo, RaceWeek),
      REVAZ_FIELD(WeekendInfo, EventType),
      REVAZ_FIELD(WeekendInfo, Category),
      REVAZ_FIELD(WeekendInfo, NumCarClasses),
      REVAZ_FIELD(WeekendInfo, NumCarTypes),
      REVAZ_FIELD(WeekendInfo, WeekendOptions),
      REVAZ_FIELD(WeekendInfo, TrackPitSpeedLimit),
      REVAZ_FIELD(WeekendInfo, SeasonYear),
      REVAZ_FIELD(WeekendInfo, SeasonQuarter),
  };
};

template <>
struct RecordSpec<ResultPosition> {
  static constexpr std::string_view name = "struct ResultPosition";
  static constexpr std::array<Field<ResultPosition>, 15> fields = {
      REVAZ_FIELD(ResultPosition, Position),
      REVAZ_FIELD(ResultPosition, ClassPosition),
      REVAZ_FIELD(ResultPosition, CarIdx),
      REVAZ_FIELD(ResultPosition, Lap),
      REVAZ_FIELD(ResultPosition, Time),
      REVAZ_FIELD(ResultPosition, FastestLap),
      REVAZ_FIELD(ResultPosition, FastestTime),
      REVAZ_FIELD(ResultPosition, LastTime),
      REVAZ_FIELD(ResultPosition, LapsLed),
      REVAZ_FIELD(ResultPosition, LapsComplete),
      REVAZ_FIELD(ResultPosition, Incidents),
      REVAZ_FIELD(ResultPosition, ReasonOutId),
      REVAZ_FIELD(ResultPosition, ReasonOutStr),
      REVAZ_FIELD(ResultPosition, StartingPosition),
      REVAZ_FIELD(ResultPosition, ClassStartingPosition),
  };
};

template <>
struct RecordSpec<Session> {
  static constexpr std::string_view name = "struct Session";
  static constexpr std::array<Field<Session>, 8> fields = {
      REVAZ_FIELD(Session, SessionNum),
      REVAZ_FIELD(Session, SessionLaps),
      REVAZ_FIELD(Session, SessionTime),
      REVAZ_FIELD(Session, SessionType),
      REVAZ_FIELD(Session, SessionName),
      REVAZ_FIELD(Session, ResultsPositions),
      REVAZ_FIELD(Session, SessionTrackRubberState),
      REVAZ_FIELD(Session, ResultsNumCautionFlags),
  };
};

template <>
struct RecordSpec<SessionInfoSection> {
  static constexpr std::string_view name = "struct SessionInfoSection";
  static constexpr std::array<Field<SessionInfoSection>, 1> fields = {
      REVAZ_FIELD(SessionInfoSection, Sessions),
  };
};

// The two colour fields use capture-free lambdas, which convert to the Field function pointer, so
// they are read by read_color rather than the optional<uint32_t> overload of read_value.
template <>
struct RecordSpec<Driver> {
  static constexpr std::string_view name = "struct Driver";
  static constexpr std::array<Field<Driver>, 30> fields = {
      REVAZ_FIELD(Driver, CarIdx),
      REVAZ_FIELD(Driver, UserName),
      REVAZ_FIELD(Driver, UserID),
      REVAZ_FIELD(Driver, AbbrevName),
      REVAZ_FIELD(Driver, Initials),
      REVAZ_FIELD(Driver, TeamID),
      REVAZ_FIELD(Driver, TeamName),
      REVAZ_FIELD(Driver, CarNumber),
      REVAZ_FIELD(Driver, CarNumberRaw),
      REVAZ_FIELD(Driver, CarPath),
      REVAZ_FIELD(Driver, CarID),
      REVAZ_FIELD(Driver, CarClassID),
      REVAZ_FIELD(Driver, CarClassShortName),
      REVAZ_FIELD(Driver, CarClassRelSpeed),
      Field<Driver>{"CarClassColor", [](Reader& r, YamlNodeId id, Driver& d) { return read_color(r, id, d.CarClassColor); }},
      REVAZ_FIELD(Driver, CarClassEstLapTime),
      REVAZ_FIELD(Driver, CarScreenName),
      REVAZ_FIELD(Driver, CarScreenNameShort),
      REVAZ_FIELD(Driver, CarIsPaceCar),
      REVAZ_FIELD(Driver, CarIsAI),
      REVAZ_FIELD(Driver, IsSpectator),
      REVAZ_FIELD(Driver, IRating),
      REVAZ_FIELD(Driver, LicLevel),
      REVAZ_FIELD(Driver, LicSubLevel),
      REVAZ_FIELD(Driver, LicString),
      Field<Driver>{"LicColor", [](Reader& r, YamlNodeId id, Driver& d) { return read_color(r, id, d.LicColor); }},
      REVAZ_FIELD(Driver, FlairName),
      REVAZ_FIELD(Driver, FlairID),
      REVAZ_FIELD(Driver, CurDriverIncidentCount),
      REVAZ_FIELD(Driver, TeamIncidentCount),
  };
};

template <>
struct RecordSpec<DriverInfo> {
  static constexpr std::string_view name = "struct DriverInfo";
  static constexpr std::array<Field<DriverInfo>, 13> fields = {
      REVAZ_FIELD(DriverInfo, DriverCarIdx),
      REVAZ_FIELD(DriverInfo, PaceCarIdx),
      REVAZ_FIELD(DriverInfo, DriverCarFuelMaxLtr),
      REVAZ_FIELD(DriverInfo, DriverCarMaxFuelPct),
      REVAZ_FIELD(DriverInfo, DriverCarSLFirstRPM),
      REVAZ_FIELD(DriverInfo, DriverCarSLShiftRPM),
      REVAZ_FIELD(DriverInfo, DriverCarSLLastRPM),
      REVAZ_FIELD(DriverInfo, DriverCarSLBlinkRPM),
      REVAZ_FIELD(DriverInfo, DriverCarRedLine),
      REVAZ_FIELD(DriverInfo, DriverCarEstLapTime),
      REVAZ_FIELD(DriverInfo, Drivers),
      REVAZ_FIELD(DriverInfo, DriverPitTrkPct),
      REVAZ_FIELD(DriverInfo, DriverUserID),
  };
};

template <>
struct RecordSpec<Sector> {
  static constexpr std::string_view name = "struct Sector";
  static constexpr std::array<Field<Sector>, 2> fields = {
      REVAZ_FIELD(Sector, SectorNum),
      REVAZ_FIELD(Sector, SectorStartPct),
  };
};

template <>
struct RecordSpec<SplitTimeInfo> {
  static constexpr std::string_view name = "struct SplitTimeInfo";
  static constexpr std::array<Field<SplitTimeInfo>, 1> fields = {
      REVAZ_FIELD(SplitTimeInfo, Sectors),
  };
};

template <>
struct RecordSpec<CameraGroup> {
  static constexpr std::string_view name = "struct CameraGroup";
  static constexpr std::array<Field<CameraGroup>, 3> fields = {
      REVAZ_FIELD(CameraGroup, GroupNum),
      REVAZ_FIELD(CameraGroup, GroupName),
      REVAZ_FIELD(CameraGroup, IsScenic),
  };
};

template <>
struct RecordSpec<CameraInfo> {
  static constexpr std::string_view name = "struct CameraInfo";
  static constexpr std::array<Field<CameraInfo>, 1> fields = {
      REVAZ_FIELD(CameraInfo, Groups),
  };
};

template <>
struct RecordSpec<SessionInfo> {
  static constexpr std::string_view name = "struct SessionInfo";
  static constexpr std::array<Field<SessionInfo>, 5> fields = {
      REVAZ_FIELD(SessionInfo, WeekendInfo),
      REVAZ_FIELD(SessionInfo, SessionInfo),
      REVAZ_FIELD(SessionInfo, DriverInfo),
      REVAZ_FIELD(SessionInfo, SplitTimeInfo),
      REVAZ_FIELD(SessionInfo, CameraInfo),
  };
};

#undef REVAZ_FIELD

}  // namespace

// Quotes text values, parses the YAML, then reads the root into SessionInfo. Both error paths
// render against rewritten, because the byte offsets come from the tree built from it and differ
// from the input wherever quotes were added.
SdkResult<SessionInfo> parse_session_info(std::string_view text) {
  const std::string rewritten = quote_session_strings(text);
  auto tree = YamlTree::parse(rewritten);
  if (!tree) return platform::unexpected(SdkError::yaml_error(tree.error().render(rewritten)));
  Reader reader(*tree);
  SessionInfo info;
  if (!read_value(reader, tree->root(), info)) {
    return platform::unexpected(SdkError::yaml_error(reader.error().render(rewritten)));
  }
  return info;
}

}  // namespace revaz::sdk
