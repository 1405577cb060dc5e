#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/stream.h"

namespace b64pdf {

struct TFileStream::Handle {
    int fd = -1;
    ~Handle() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// POSIX has no share modes: an exclusive advisory lock keeps other cooperating programs (and
// this one) out for as long as the stream is open.
bool LockExclusive(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// A directory opens for reading on POSIX; refuse it as Windows does.
bool IsDirectory(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsEmpty(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size == 0;
}

std::size_t ReadFd(int fd, void* buffer, std::size_t count, const std::string& path) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, p + done, count - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EReadError(FileErrorMessage("Cannot read file", path, errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t WriteFd(int fd, const void* buffer, std::size_t count, const std::string& path) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw EWriteError(FileErrorMessage("Cannot write file", path, n < 0 ? errno : ENOSPC));
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::int64_t SeekFd(int fd, std::int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET
                       : origin == SeekOrigin::End ? SEEK_END
                                                   : SEEK_CUR;
    const off_t result = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (result < 0) throw EStreamError("Invalid stream position");
    return result;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, Mode mode)
    : path_(path), handle_(std::make_unique<Handle>()) {
    if (mode == Mode::OpenRead) {
        handle_->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int error = handle_->fd < 0 ? errno : 0;
        if (error == 0 && IsDirectory(handle_->fd)) error = EISDIR;
        if (error == 0 && !LockExclusive(handle_->fd)) error = errno;
        if (error != 0) throw EFOpenError(FileErrorMessage("Cannot open file", path, error));
        return;
    }
    // Lock before emptying, so that a file another holds is never truncated.
    handle_->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    int error = handle_->fd < 0 ? errno : 0;
    if (error == 0 && !LockExclusive(handle_->fd)) error = errno;
    // Only a file with content is emptied: ext4 takes any truncation to size 0 for a replace
    // and writes the whole file back to disk at close, which would cost a second or so per GB.
    if (error == 0 && !IsEmpty(handle_->fd) && ::ftruncate(handle_->fd, 0) != 0) error = errno;
    if (error != 0) throw EFCreateError(FileErrorMessage("Cannot create file", path, error));
}

TFileStream::~TFileStream() = default;

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    return ReadFd(handle_->fd, buffer, count, path_);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    return WriteFd(handle_->fd, buffer, count, path_);
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    return SeekFd(handle_->fd, offset, origin);
}

void TFileStream::SetSize(std::int64_t size) {
    if (::ftruncate(handle_->fd, static_cast<off_t>(size)) != 0)
        throw EWriteError(FileErrorMessage("Cannot write file", path_, errno));
}

bool TFileStream::CanCutBack() {
    return true;
}

namespace {

class StandardOutput final : public TStream {
  public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        return WriteFd(STDOUT_FILENO, buffer, count, "-");
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return SeekFd(STDOUT_FILENO, offset, origin);
    }
    void SetSize(std::int64_t) override { throw EStreamError("Standard output cannot be resized"); }
};

}  // namespace

std::unique_ptr<TStream> StandardOutputStream() {
    return std::make_unique<StandardOutput>();
}

}  // namespace b64pdf
