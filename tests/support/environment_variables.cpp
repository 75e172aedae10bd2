/*
 * Sets or removes process environment variables for tests, through the wide-character Windows call
 * or setenv and unsetenv, and puts one variable's earlier value back when a KeptVariable goes out
 * of scope.
 */
#include "support/environment_variables.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "platform/environment.h"

namespace revaz::test {

namespace {

#ifdef _WIN32
// The buffer is one longer than the UTF-8 byte count, which is enough because no byte yields more
// than one UTF-16 unit. The result is cut to the count written.
std::wstring wide(const std::string& utf8) {
  std::wstring out(utf8.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}
#endif

}  // namespace

bool set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // Removing a variable that is not set fails, and leaves it unset as asked.
  return SetEnvironmentVariableW(wide(name).c_str(), value ? wide(*value).c_str() : nullptr) || !value;
#else
  return value ? setenv(name.c_str(), value->c_str(), 1) == 0 : unsetenv(name.c_str()) == 0;
#endif
}

// The earlier value, or its absence, is read at construction; the destructor restores it,
// unsetting the name if it was not set.
KeptVariable::KeptVariable(std::string name)
    : name_(std::move(name)), saved_(platform::environment_variable(name_)) {}

KeptVariable::~KeptVariable() { set_environment_variable(name_, saved_); }

}  // namespace revaz::test
