#include "support/temporary_directory.h"

#include <cstdlib>
#include <iterator>

#include "platform/errors.h"
#include "platform/stream.h"

namespace b64pdf::test {

namespace {

constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP"};

void Set(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

}  // namespace

TemporaryDirectoryAt::TemporaryDirectoryAt(const std::string& dir) {
    for (const char* name : kNames) {
        const char* old = std::getenv(name);
        saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
        Set(name, dir.c_str());
    }
}

TemporaryDirectoryAt::~TemporaryDirectoryAt() {
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
}

bool TemporaryFilesWork() {
    try {
        TFileStream::CreateTemporary();
        return true;
    } catch (const EFCreateError&) {
        return false;
    }
}

}  // namespace b64pdf::test
