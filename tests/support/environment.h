// Environment variables set for a while.
#pragma once

#include <optional>
#include <string>

namespace b64pdf::test {

// Sets the variable `name` to `value` (null: unsets it) for as long as it lives, then puts back
// what was there.
class EnvironmentSetting {
  public:
    EnvironmentSetting(const char* name, const char* value);
    ~EnvironmentSetting();
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

}  // namespace b64pdf::test
