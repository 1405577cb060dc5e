// The byte streams of the program: files, the standard streams, and a pipe read once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace b64pdf {

enum class SeekOrigin { Begin, Current, End };

class TStream {
  public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Reads up to `count` bytes; fewer only where the data ends, 0 at its end.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Reads up to `count` bytes at `offset`, fewer only where the data ends, and leaves the
    // position unknown. Where ReadsInParallel(), two threads may read so at once.
    virtual std::size_t ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
        SetPosition(offset);
        return Read(buffer, count);
    }
    virtual bool ReadsInParallel() { return false; }
    // Whether the stream is a file on a disk (not a device, a pipe or a terminal).
    virtual bool OnDisk() const { return false; }
    // Stores `count` bytes at the position and returns how many were stored.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    // Cuts the stream off (or extends it) at `size` bytes.
    virtual void SetSize(std::int64_t size) = 0;
    // Whether SetSize can take back bytes once written: false for a pipe, a terminal or a device.
    virtual bool CanCutBack() { return false; }
    // Whether Seek can go back to bytes already read: false for a pipe, a FIFO or a terminal.
    virtual bool CanSeek() { return true; }
    // Whether a write may wait for another program to take the bytes: a pipe, a FIFO, a socket
    // or a terminal.
    virtual bool WaitsForReader() { return false; }

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }
    std::int64_t Size();

    // Writes all `count` bytes or raises EWriteError.
    void WriteBuffer(const void* buffer, std::size_t count);
};

// The access rights that a new file takes: on POSIX the permission bits (the umask still
// applies); Windows gives a new file its directory's defaults and ignores them.
struct TFilePermissions {
    unsigned bits = 0666;
};

// A file opened for reading or writing. Only a regular file is locked (an advisory flock on
// POSIX, the share mode on Windows): shared while read (exclusive where asked), exclusive while
// written. Devices, FIFOs, terminals and the standard streams are never locked.
class TFileStream final : public TStream {
  public:
    enum class Mode {
        // Reads the file at the path; others may read it at the same time, no writer may.
        OpenRead,
        // Reads the file at the path, shared with nobody: while it is open no other open of it
        // succeeds, and the open fails while the file is open elsewhere.
        OpenReadAlone,
        // Writes into the file that is at the path, as it is: never created, never emptied. A link
        // at the path is followed.
        OpenWrite,
        // Makes a new file at the path. Anything there (a file, a link, a directory, a FIFO)
        // fails it with EFileExists, and is neither opened nor followed.
        CreateNew,
    };

    // Raises EFOpenError (the reading modes) or EFCreateError (the others) with the system's
    // reason. A file created takes `permissions`. Failures name `shownName` where one is given
    // (the path that a new file is to replace), else `path`.
    TFileStream(const std::string& path, Mode mode, TFilePermissions permissions = {},
                std::string shownName = {});
    ~TFileStream() override;

    // An anonymous temporary file in the system's temporary directory, for reading and writing,
    // gone once closed (and gone with the process). Raises EFCreateError. Its failures name the
    // directory.
    static std::unique_ptr<TFileStream> CreateTemporary();

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t ReadAt(void* buffer, std::size_t count, std::int64_t offset) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    // All three only for a regular file (not a device, a pipe, a FIFO or a terminal).
    bool CanCutBack() override;
    bool CanSeek() override;
    bool WaitsForReader() override;
    bool ReadsInParallel() override;
    bool OnDisk() const override;

    const std::string& FileName() const { return path_; }
    // Whether this open made the file (CreateNew).
    bool Created() const { return created_; }
    // The open file's own rights, for a file made after it (the defaults on Windows).
    TFilePermissions Permissions() const;

    // Removes the file this stream made from its directory while this stream still holds it, so
    // that only this file goes and never one that another program has put at its name since. A
    // file it did not make stays. True when gone (on Windows: marked, and gone when the stream
    // closes).
    bool RemoveWhileHeld();

    // Gives the file this stream made the owner, group and permission bits of `other` (the bits
    // exactly, the umask aside), as far as the process may set them: a group or an owner that it
    // may not give is left as made. Nothing on Windows, where a new file takes its folder's
    // defaults.
    void TakeAccessOf(const TFileStream& other) noexcept;

    // Writes what the system still holds of the file through to its disk. Raises EWriteError.
    void Flush();
    // Moves the file this stream made to `target`, replacing what is there, while this stream
    // still holds it; FileName() is `target` from then on, and the file is no longer this stream's
    // to remove. Raises EFCreateError naming `target`.
    void MoveOver(const std::string& target);
    // The same where nothing stands at `target`: what does (a file, a link, a directory) is left
    // alone and raises EFileExists, and the file stays at its own path. The test and the move are
    // one step, so that nothing put at `target` meanwhile is ever replaced.
    void MoveToNew(const std::string& target);

    // The system's side, for the platform layer: each system defines it in its file_handle.h.
    struct Handle;
    const Handle& SystemHandle() const { return *handle_; }

  private:
    // The temporary file that `handle` holds in `directory`.
    TFileStream(std::string directory, std::unique_ptr<Handle> handle);

    std::string path_;
    std::string shownName_;  // the path that failures name
    const char* readFailure_ = "Cannot read file";
    const char* writeFailure_ = "Cannot write file";
    std::unique_ptr<Handle> handle_;
    bool created_ = false;
};

// Streams on the handles the process was given. Not owned: never closed. Standard output cannot
// be cut back; a failed write raises EWriteError "Cannot write to standard output. <reason>",
// a failed read of standard input EReadError "Cannot read from standard input. <reason>".
std::unique_ptr<TStream> StandardOutputStream();
std::unique_ptr<TStream> StandardInputStream();

// The stream that `path` names where it names a handle the process was given rather than a file
// of its own, written where it stands, never reopened or cut back: on POSIX a descriptor
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, and links to these), standard output's
// failing as StandardOutputStream's; on Windows the console (CON, CONOUT$). Null where `path`
// names none. Raises EFCreateError naming `path` where the descriptor is not one the process was
// given (closed, or one the run opened itself).
std::unique_ptr<TStream> OpenGivenStream(const std::string& path);

// A stream that cannot seek (a pipe, a FIFO, standard input), read once, with every byte read
// also kept in an anonymous temporary file: reading may go back to any place already read, and
// memory does not grow with the input. Never written.
class TSpoolStream final : public TStream {
  public:
    // Raises EFCreateError when the temporary file cannot be made.
    explicit TSpoolStream(std::unique_ptr<TStream> input);
    ~TSpoolStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t size) override;

  private:
    // Reads from the input on to `target` bytes kept (or its end); the count kept then.
    std::int64_t SpoolTo(std::int64_t target);
    std::size_t ReadInput(std::uint8_t* buffer, std::size_t count);

    std::unique_ptr<TStream> input_;
    std::unique_ptr<TFileStream> kept_;
    std::int64_t keptSize_ = 0;
    std::int64_t position_ = 0;
    bool inputEnded_ = false;
};

}  // namespace b64pdf
