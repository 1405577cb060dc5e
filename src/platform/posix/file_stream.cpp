#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/errors.h"
#include "platform/given_stream.h"
#include "platform/path.h"
#include "platform/posix/file_handle.h"
#include "platform/sys_io.h"

namespace b64pdf {

TFileStream::Handle::~Handle() {
    if (fd >= 0) ::close(fd);
}

namespace {

// POSIX has no share modes: an advisory lock keeps other cooperating programs (and this one)
// out for as long as the stream is open. Only a regular file takes one.
bool Lock(int fd, int kind) {
    return ::flock(fd, kind | LOCK_NB) == 0;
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

}  // namespace

TFileStream::TFileStream(const std::string& path, Mode mode, TFilePermissions permissions,
                         std::string shownName)
    : path_(path),
      shownName_(shownName.empty() ? path : std::move(shownName)),
      handle_(std::make_unique<Handle>()) {
    const bool reading = mode == Mode::OpenRead || mode == Mode::OpenReadAlone;
    int flags = O_CLOEXEC;
    if (reading) flags |= O_RDONLY;
    if (mode == Mode::OpenWrite) flags |= O_WRONLY;
    // O_NOFOLLOW: a link at the name is taken as something there, never followed.
    if (mode == Mode::CreateNew) flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    handle_->fd = ::open(path.c_str(), flags, static_cast<mode_t>(permissions.bits & 0777));
    created_ = handle_->fd >= 0 && mode == Mode::CreateNew;
    int error = handle_->fd < 0 ? errno : 0;
    if (error == 0 && IsDirectory(handle_->fd)) error = EISDIR;
    handle_->regular = error == 0 && SysIsFile(handle_->fd);
    if (error == 0 && handle_->regular &&
        !Lock(handle_->fd, mode == Mode::OpenRead ? LOCK_SH : LOCK_EX))
        error = errno;
    if (error == 0) return;
    if (created_) RemoveWhileHeld();
    if (reading) throw EFOpenError(FileErrorMessage("Cannot open file", shownName_, error));
    const std::string message = FileErrorMessage("Cannot create file", shownName_, error);
    if (mode == Mode::CreateNew && error == EEXIST) throw EFileExists(message);
    throw EFCreateError(message);
}

TFileStream::TFileStream(std::string directory, std::unique_ptr<Handle> handle)
    : path_(std::move(directory)),
      shownName_(path_),
      readFailure_(kTemporaryReadFailure),
      writeFailure_(kTemporaryWriteFailure),
      handle_(std::move(handle)) {}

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
        throw EFCreateError(FileErrorMessage(kTemporaryCreateFailure, directory, errno));
    handle->regular = true;
    return std::unique_ptr<TFileStream>(new TFileStream(directory, std::move(handle)));
}

void TFileStream::SetSize(std::int64_t size) {
    if (::ftruncate(handle_->fd, static_cast<off_t>(size)) != 0)
        throw EWriteError(FileErrorMessage(writeFailure_, shownName_, errno));
}

bool TFileStream::CanCutBack() {
    return handle_->regular;
}

bool TFileStream::CanSeek() {
    return handle_->regular;
}

bool TFileStream::ReadsInParallel() {
    return handle_->regular;
}

bool TFileStream::OnDisk() const {
    return handle_->regular;
}

TFilePermissions TFileStream::Permissions() const {
    struct stat st {};
    if (::fstat(handle_->fd, &st) != 0) return {};
    return {static_cast<unsigned>(st.st_mode & 0777)};
}

bool TFileStream::RemoveWhileHeld() {
    // Only a file this stream made, and only while the name is checked to still be this file's
    // just before it goes.
    return created_ && NamesFile(path_.c_str(), handle_->fd) && ::unlink(path_.c_str()) == 0;
}

void TFileStream::TakeAccessOf(const TFileStream& other) noexcept {
    struct stat st {};
    if (!created_ || ::fstat(other.handle_->fd, &st) != 0) return;
    // The group alone where the owner may not be given (a user who is not root); neither, and
    // the file stays the run's.
    [[maybe_unused]] const bool given =
        ::fchown(handle_->fd, st.st_uid, st.st_gid) == 0 ||
        ::fchown(handle_->fd, static_cast<uid_t>(-1), st.st_gid) == 0;
    [[maybe_unused]] const bool kept = ::fchmod(handle_->fd, st.st_mode & 0777) == 0;
}

void TFileStream::Flush() {
    if (handle_->regular && ::fsync(handle_->fd) != 0)
        throw EWriteError(FileErrorMessage(writeFailure_, shownName_, errno));
}

namespace {

// Gives the file at `from` the name `to` where nothing stands there; the system's reason else
// (EEXIST when something does). Where the file system has no exclusive rename, a hard link takes
// the name, as exclusive as an O_EXCL open, and the old name goes after it.
int RenameWithoutReplacing(const char* from, const char* to) {
#ifdef __EMSCRIPTEN__
    // The web page's module: its memory file system has no links, and nothing but this thread
    // can put a file at `to` between the test and the rename.
    struct stat st {};
    if (::lstat(to, &st) == 0) return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
#endif
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
    if (::link(from, to) != 0) return errno;
    ::unlink(from);
    return 0;
}

}  // namespace

void TFileStream::MoveOver(const std::string& target) {
    int error = 0;
    if (!created_ || !NamesFile(path_.c_str(), handle_->fd)) error = ENOENT;
    if (error == 0 && ::rename(path_.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) throw EFCreateError(FileErrorMessage("Cannot create file", target, error));
    path_ = target;
    shownName_ = target;
    created_ = false;
}

void TFileStream::MoveToNew(const std::string& target) {
    int error = 0;
    if (!created_ || !NamesFile(path_.c_str(), handle_->fd)) error = ENOENT;
    if (error == 0) error = RenameWithoutReplacing(path_.c_str(), target.c_str());
    const std::string message = FileErrorMessage("Cannot create file", target, error);
    if (error == EEXIST) throw EFileExists(message);
    if (error != 0) throw EFCreateError(message);
    path_ = target;
    shownName_ = target;
    created_ = false;
}

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The number that is all of `text`, or -1.
int DescriptorNumber(std::string_view text) {
    if (text.empty() || text.size() > 9) return -1;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The descriptor of this process that the full path `full` names, or -1.
int DescriptorNamed(std::string_view full) {
    if (full == "/dev/stdin") return STDIN_FILENO;
    if (full == "/dev/stdout") return STDOUT_FILENO;
    if (full == "/dev/stderr") return STDERR_FILENO;
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string_view tree :
         {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
          std::string_view("/proc/thread-self/fd/"), std::string_view(own)})
        if (StartsWith(full, tree)) return DescriptorNumber(full.substr(tree.size()));
    return -1;
}

// The descriptor that `path`, or a link on the way from it, names; -1 where none does.
int GivenDescriptor(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop <= kLinkHops && !at.empty(); ++hop) {
        const int fd = DescriptorNamed(ExpandFileName(at));
        if (fd >= 0) return fd;
        at = FollowLink(at);
    }
    return -1;
}

}  // namespace

std::unique_ptr<TStream> OpenGivenStream(const std::string& path) {
    const int fd = GivenDescriptor(path);
    if (fd < 0) return nullptr;
    if (fd == STDOUT_FILENO) return StandardOutputStream();
    // A descriptor that outlived exec has no close-on-exec flag; every one the run opens has it.
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC) != 0)
        throw EFCreateError(FileErrorMessage("Cannot create file", path, EBADF));
    return GivenFileStream(fd, path);
}

}  // namespace b64pdf
