// The byte streams of the program: a file, or a growable block of memory.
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
    // Stores `count` bytes at the position and returns how many were stored.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    // Cuts the stream off (or extends it) at `size` bytes.
    virtual void SetSize(std::int64_t size) = 0;
    // Whether SetSize can take back bytes once written: false for a pipe, a terminal or a device.
    virtual bool CanCutBack() { return false; }

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }
    std::int64_t Size();

    // Writes all `count` bytes or raises EWriteError.
    void WriteBuffer(const void* buffer, std::size_t count);
};

// A file opened for reading, or created for reading and writing; shared with nobody while open.
class TFileStream final : public TStream {
  public:
    enum class Mode { OpenRead, Create };

    // Raises EFOpenError (OpenRead) or EFCreateError (Create) with the system's reason.
    TFileStream(const std::string& path, Mode mode);
    ~TFileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    bool CanCutBack() override;

    const std::string& FileName() const { return path_; }

    struct Handle;

  private:
    std::string path_;
    std::unique_ptr<Handle> handle_;
};

// A stream on a handle the process already has, such as standard output. Not owned: never closed.
std::unique_ptr<TStream> StandardOutputStream();

// One contiguous, growable block with a size and a position.
class TMemoryStream final : public TStream {
  public:
    TMemoryStream() = default;
    ~TMemoryStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    bool CanCutBack() override { return true; }

    void Clear();
    const std::uint8_t* Memory() const { return data_; }
    std::size_t DataSize() const { return size_; }

  private:
    void Reserve(std::size_t capacity);

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t position_ = 0;
};

}  // namespace b64pdf
