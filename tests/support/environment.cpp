/*
 * Changes a process environment variable on construction and puts back its earlier value, or its
 * absence, on destruction, through one helper that hides the platform's call.
 */
#include "support/environment.h"

#include <cstdlib>

namespace b64pdf::test {

namespace {

void Set(const char* name, const char* value) {
#ifdef _WIN32
    // An empty value removes the variable here, so null and "" come to the same.
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

}  // namespace

EnvironmentSetting::EnvironmentSetting(const char* name, const char* value) : name_(name) {
    // Copied at once, since the next change of the environment may invalidate `old`.
    if (const char* old = std::getenv(name)) saved_ = old;
    Set(name, value);
}

EnvironmentSetting::~EnvironmentSetting() {
    Set(name_, saved_ ? saved_->c_str() : nullptr);
}

}  // namespace b64pdf::test
