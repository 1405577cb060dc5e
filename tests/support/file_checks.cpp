/*
 * Gives the file tests one set of error codes over Windows and POSIX, probes and prepares files,
 * and on POSIX sets up the two ways a write can run out of room: a small mounted disk and a limit
 * on file size. The limit belongs to the whole process, so it also holds for files that other
 * threads write while it is in force.
 */
#include "support/file_checks.h"

#include "platform/errors.h"
#include "platform/path.h"
#include "platform/stream.h"
#include "support/fixtures.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#endif

namespace b64pdf::test {

#ifdef _WIN32
const int kNotFound = ERROR_FILE_NOT_FOUND;
// Windows tells a missing directory from a missing file; POSIX has ENOENT for both.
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
        TFileStream probe(Utf8(path), TFileStream::Mode::OpenWrite);
        return true;
    } catch (const EFCreateError&) {
        // Just this kind counts as a refusal; another exception passes through to the test.
        return false;
    }
}

std::string SourceAsOutputFailure(const std::string& output) {
    return "Cannot create file \"" + ExpandFileName(output) +
           "\". It is the source; to replace the source by its document, read it from standard "
           "input (-o PATH - < PATH)";
}

#ifndef _WIN32
std::string SmallDisk() {
    const char* mounted = std::getenv("B64PDF_FULL_DISK_DIR");
    if (mounted == nullptr || *mounted == '\0') return "";
    struct statvfs fsInfo {};
    // The tests fill the disk: only ever a small one.
    if (statvfs(mounted, &fsInfo) != 0 ||
        std::uint64_t{fsInfo.f_blocks} * fsInfo.f_frsize > (64u << 20)) {
        ADD_FAILURE() << mounted << " is no small file system";
        return "";
    }
    return mounted;
}

// The signal is ignored before the limit drops, since by default SIGXFSZ ends the process.
FileSizeLimit::FileSizeLimit(unsigned long long bytes) : savedHandler_(signal(SIGXFSZ, SIG_IGN)) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    savedSoft_ = limit.rlim_cur;
    // Just the soft limit moves. The hard one stays, so the destructor can raise the soft one
    // again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = savedSoft_;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Put back last, once the lowered limit is gone.
    signal(SIGXFSZ, savedHandler_);
}
#endif

void WriteEncoded(const std::filesystem::path& path, const Bytes& document,
                  const std::string& before, const std::string& after) {
    // The last line gets its CRLF too, so `after` starts on a line of its own: 100 bytes make 136
    // characters, in lines of 76 and 60.
    WriteFile(path, before + WrapLines(EncodeBase64(document), 76, "\r\n") + after);
}

bool MakeFileLink(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    return !ec && std::filesystem::is_symlink(link);
}

}  // namespace b64pdf::test
