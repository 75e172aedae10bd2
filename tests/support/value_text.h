// Values as text, so one column of a test table can hold fields of any type: numbers in their
// shortest round-trip form, bools as true/false, an absent optional as "-".
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>

namespace revaz::test {

inline std::string show(bool v) { return v ? "true" : "false"; }

template <std::floating_point T>
std::string show(T v) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

template <std::integral T>
  requires(!std::same_as<T, bool>)
std::string show(T v) {
  return std::to_string(v);
}

template <class T>
std::string show(const std::optional<T>& v) {
  return v ? show(*v) : "-";
}

}  // namespace revaz::test
