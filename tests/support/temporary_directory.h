// The system's temporary directory, pointed elsewhere for a while.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/environment.h"

namespace b64pdf::test {

// Points the system's temporary directory at `dir` for as long as it lives.
class TemporaryDirectoryAt {
  public:
    explicit TemporaryDirectoryAt(const std::string& dir);
    ~TemporaryDirectoryAt();
    TemporaryDirectoryAt(const TemporaryDirectoryAt&) = delete;
    TemporaryDirectoryAt& operator=(const TemporaryDirectoryAt&) = delete;

  private:
    std::vector<std::unique_ptr<EnvironmentSetting>> settings_;
};

// Whether an anonymous temporary file can be made now.
bool TemporaryFilesWork();

}  // namespace b64pdf::test
