// Setting the process's environment variables in tests, where the platform reads them (on
// Windows through the wide-character environment), and giving them back afterwards.
#pragma once

#include <optional>
#include <string>

namespace revaz::test {

// Sets the variable, or removes it when there is no value. False when the system refused.
bool set_environment_variable(const std::string& name, const std::optional<std::string>& value);

// Gives a variable back its value (or its absence) when it goes out of scope.
class KeptVariable {
 public:
  explicit KeptVariable(std::string name);
  ~KeptVariable();
  KeptVariable(const KeptVariable&) = delete;
  KeptVariable& operator=(const KeptVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace revaz::test
