/*
 * Redirects the temporary directory through three environment variables, held as settings until
 * the object goes, and probes whether it works.
 */
#include "support/temporary_directory.h"

#include "platform/errors.h"
#include "platform/stream.h"

namespace b64pdf::test {

TemporaryDirectoryAt::TemporaryDirectoryAt(const std::string& dir) {
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        settings_.push_back(std::make_unique<EnvironmentSetting>(name, dir.c_str()));
}

TemporaryDirectoryAt::~TemporaryDirectoryAt() = default;

bool TemporaryFilesWork() {
    try {
        // The file is dropped at once. Errors other than EFCreateError pass through.
        TFileStream::CreateTemporary();
        return true;
    } catch (const EFCreateError&) {
        return false;
    }
}

}  // namespace b64pdf::test
