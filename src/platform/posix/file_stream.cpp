#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/posix/file_handle.h"
#include "platform/sys_error.h"

namespace b64pdf {

TFileStream::Handle::~Handle() {
    if (fd >= 0) ::close(fd);
}

namespace {

// POSIX has no share modes: an exclusive advisory lock keeps other cooperating programs (and
// this one) out for as long as the stream is open.
bool LockExclusive(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool IsRegular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A directory opens for reading on POSIX; refuse it as Windows does.
bool IsDirectory(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether `path` still names the file open at `fd`.
bool NamesFile(const char* path, int fd) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// What a failed read or write reports: "Cannot read file "<full path>". <reason>" for a file,
// "Cannot write to standard output. <reason>" for a standard stream (no path).
struct Failure {
    const char* what;
    const std::string* path;
    std::string Message(int code) const {
        if (path != nullptr) return FileErrorMessage(what, *path, code);
        return std::string(what) + ". " + SysErrorMessage(code);
    }
};

std::size_t ReadFd(int fd, void* buffer, std::size_t count, const Failure& failure) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, p + done, count - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EReadError(failure.Message(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t WriteFd(int fd, const void* buffer, std::size_t count, const Failure& failure) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EWriteError(failure.Message(n < 0 ? errno : ENOSPC));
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

// Opens the file at `path` for an output, creating it (with `mode`, less the umask) when there is
// none; `created` tells which. An existing file is opened as it is, never emptied. Returns the
// descriptor, or -1 with errno set.
int OpenOutput(const std::string& path, bool followLinks, mode_t mode, bool& created) {
    const int noLink = followLinks ? 0 : O_NOFOLLOW;
    // The file can vanish between the two opens, or appear: take the new state a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST) return -1;
        struct stat st {};
        const int found = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
        if (found != 0) {
            if (errno == ENOENT) continue;
            return -1;
        }
        if (S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return -1;
        }
        // A FIFO or a device is only written: opened for reading too, a FIFO would read itself.
        const int access = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? O_RDWR : O_WRONLY;
        fd = ::open(path.c_str(), access | O_CLOEXEC | noLink);
        if (fd >= 0) {
            created = false;
            return fd;
        }
        if (errno != ENOENT) return -1;
    }
    return -1;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, Mode mode, TFilePermissions permissions)
    : path_(path), handle_(std::make_unique<Handle>()) {
    if (mode == Mode::OpenRead) {
        handle_->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int error = handle_->fd < 0 ? errno : 0;
        if (error == 0 && IsDirectory(handle_->fd)) error = EISDIR;
        if (error == 0 && !LockExclusive(handle_->fd)) error = errno;
        if (error != 0) throw EFOpenError(FileErrorMessage("Cannot open file", path, error));
        handle_->regular = IsRegular(handle_->fd);
        return;
    }
    handle_->fd = OpenOutput(path, mode == Mode::Create, permissions.bits & 0777, created_);
    int error = handle_->fd < 0 ? errno : 0;
    if (error == 0 && IsDirectory(handle_->fd)) error = EISDIR;
    if (error == 0 && !LockExclusive(handle_->fd)) error = errno;
    if (error != 0) {
        if (created_) RemoveWhileHeld();
        throw EFCreateError(FileErrorMessage("Cannot create file", path, error));
    }
    handle_->regular = IsRegular(handle_->fd);
}

TFileStream::TFileStream(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

TFileStream::~TFileStream() = default;

std::unique_ptr<TFileStream> TFileStream::CreateTemporary() {
    const char* tmpdir = ::getenv("TMPDIR");
    const std::string directory = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    auto handle = std::make_unique<Handle>();
    // A file without a name, where the file system has them; else one unlinked at once.
    handle->fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (handle->fd < 0 && errno != ENOENT && errno != EACCES && errno != EROFS) {
        std::string name = directory + "/b64pdf-XXXXXX";
        handle->fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (handle->fd >= 0) ::unlink(name.c_str());
    }
    if (handle->fd < 0)
        throw EFCreateError(FileErrorMessage("Cannot create file", directory, errno));
    handle->regular = true;
    return std::unique_ptr<TFileStream>(new TFileStream(directory, std::move(handle)));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    return ReadFd(handle_->fd, buffer, count, {"Cannot read file", &path_});
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    return WriteFd(handle_->fd, buffer, count, {"Cannot write file", &path_});
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    return SeekFd(handle_->fd, offset, origin);
}

void TFileStream::SetSize(std::int64_t size) {
    if (::ftruncate(handle_->fd, static_cast<off_t>(size)) != 0)
        throw EWriteError(FileErrorMessage("Cannot write file", path_, errno));
}

bool TFileStream::CanCutBack() {
    return handle_->regular;
}

bool TFileStream::CanSeek() {
    return handle_->regular;
}

TFilePermissions TFileStream::Permissions() const {
    struct stat st {};
    if (::fstat(handle_->fd, &st) != 0) return {};
    return {static_cast<unsigned>(st.st_mode & 0777)};
}

bool TFileStream::RemoveWhileHeld() {
    // The lock keeps other runs of this program off the file, and the name is checked to still
    // be this file's just before it goes.
    return NamesFile(path_.c_str(), handle_->fd) && ::unlink(path_.c_str()) == 0;
}

namespace {

// A stream on a descriptor the process was given; never closed here.
class StandardStream final : public TStream {
  public:
    StandardStream(int fd, const char* readFailure, const char* writeFailure)
        : fd_(fd), read_{readFailure, nullptr}, write_{writeFailure, nullptr} {}
    std::size_t Read(void* buffer, std::size_t count) override {
        return ReadFd(fd_, buffer, count, read_);
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        return WriteFd(fd_, buffer, count, write_);
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return SeekFd(fd_, offset, origin);
    }
    void SetSize(std::int64_t) override { throw EWriteError(write_.Message(ESPIPE)); }
    bool CanSeek() override { return IsRegular(fd_); }

  private:
    int fd_;
    Failure read_, write_;
};

}  // namespace

std::unique_ptr<TStream> StandardOutputStream() {
    return std::make_unique<StandardStream>(STDOUT_FILENO, "Cannot read from standard output",
                                            "Cannot write to standard output");
}

std::unique_ptr<TStream> StandardInputStream() {
    return std::make_unique<StandardStream>(STDIN_FILENO, "Cannot read from standard input",
                                            "Cannot write to standard input");
}

}  // namespace b64pdf
