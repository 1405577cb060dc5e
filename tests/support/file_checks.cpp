#include "support/file_checks.h"

#include "platform/errors.h"
#include "platform/stream.h"
#include "support/fixtures.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace b64pdf::test {

#ifdef _WIN32
const int kNotFound = ERROR_FILE_NOT_FOUND;
const int kNoDirectory = ERROR_PATH_NOT_FOUND;
const int kHeld = ERROR_SHARING_VIOLATION;
const int kIsDirectory = ERROR_ACCESS_DENIED;
#else
const int kNotFound = ENOENT;
const int kNoDirectory = ENOENT;
const int kHeld = EWOULDBLOCK;
const int kIsDirectory = EISDIR;
#endif

bool CanOpen(const std::filesystem::path& path) {
    try {
        TFileStream probe(Utf8(path), TFileStream::Mode::OpenRead);
        return true;
    } catch (const EFOpenError&) {
        return false;
    }
}

void WriteEncoded(const std::filesystem::path& path, const Bytes& document,
                  const std::string& before, const std::string& after) {
    WriteFile(path, before + WrapLines(EncodeBase64(document), 76, "\r\n") + after);
}

}  // namespace b64pdf::test
