/*
 * Wraps the POSIX descriptor calls behind the handle type of the platform layer. Transfers return
 * a byte count with an error code of 0, or no bytes with the errno value, so callers need not read
 * errno themselves. A transfer may be shorter than asked, and going on with the rest is left to
 * the caller.
 */
#include "platform/sys_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/file_handle.h"

namespace b64pdf {

namespace {

int Fd(TSysHandle handle) {
    return static_cast<int>(handle);
}

}  // namespace

TSysTransfer SysRead(TSysHandle handle, void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(Fd(handle), buffer, count);
        if (n >= 0) return {static_cast<std::size_t>(n), 0};
        // A signal that arrives before any byte was moved is no failure; the same call is made
        // again.
        if (errno != EINTR) return {0, errno};
    }
}

TSysTransfer SysReadAt(TSysHandle handle, void* buffer, std::size_t count, std::int64_t offset) {
    for (;;) {
        // pread leaves the descriptor's own position alone, so reads at different offsets do not
        // disturb each other.
        const ssize_t n = ::pread(Fd(handle), buffer, count, static_cast<off_t>(offset));
        if (n >= 0) return {static_cast<std::size_t>(n), 0};
        if (errno != EINTR) return {0, errno};
    }
}

TSysTransfer SysWrite(TSysHandle handle, const void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t n = ::write(Fd(handle), buffer, count);
        if (n > 0) return {static_cast<std::size_t>(n), 0};
        // Taking no bytes sets no errno; it is reported as a full disk, so that a zero count never
        // comes with a code of 0.
        if (n == 0) return {0, ENOSPC};
        if (errno != EINTR) return {0, errno};
    }
}

std::int64_t SysSeek(TSysHandle handle, std::int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET
                       : origin == SeekOrigin::End ? SEEK_END
                                                   : SEEK_CUR;
    const off_t result = ::lseek(Fd(handle), static_cast<off_t>(offset), whence);
    return result < 0 ? -1 : static_cast<std::int64_t>(result);
}

bool SysIsFile(TSysHandle handle) {
    struct stat st {};
    return ::fstat(Fd(handle), &st) == 0 && S_ISREG(st.st_mode);
}

bool SysWaitsForReader(TSysHandle handle) {
    struct stat st {};
    if (::fstat(Fd(handle), &st) != 0) return false;
    // Among character devices only terminals count, so /dev/null does not.
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
           (S_ISCHR(st.st_mode) && ::isatty(Fd(handle)) == 1);
}

int SysNoPositionError() {
    return ESPIPE;
}

TSysHandle SysGivenHandle(int number) {
    return number;
}

TSysHandle SysHandleOf(const TFileStream& stream) {
    return stream.SystemHandle().fd;
}

}  // namespace b64pdf
