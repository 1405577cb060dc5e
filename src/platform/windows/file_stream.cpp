#include <windows.h>

#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/sys_error.h"
#include "platform/windows/utf16.h"

namespace b64pdf {

struct TFileStream::Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

namespace {

// ReadFile and WriteFile move at most 4 GiB - 1 a call; keep well under it.
constexpr DWORD kMaxTransfer = 1u << 30;

std::size_t ReadHandle(HANDLE h, void* buffer, std::size_t count, const std::string& path) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const DWORD ask =
            count - done > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(count - done);
        DWORD got = 0;
        if (!::ReadFile(h, p + done, ask, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
            throw EReadError(FileErrorMessage("Cannot read file", path, static_cast<int>(error)));
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::size_t WriteHandle(HANDLE h, const void* buffer, std::size_t count, const std::string& path) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const DWORD ask =
            count - done > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(count - done);
        DWORD put = 0;
        if (!::WriteFile(h, p + done, ask, &put, nullptr) || put == 0) {
            const DWORD error =
                put == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : ::GetLastError();
            throw EWriteError(FileErrorMessage("Cannot write file", path, static_cast<int>(error)));
        }
        done += put;
    }
    return done;
}

std::int64_t SeekHandle(HANDLE h, std::int64_t offset, SeekOrigin origin) {
    const DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN
                         : origin == SeekOrigin::End ? FILE_END
                                                     : FILE_CURRENT;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER result{};
    if (!::SetFilePointerEx(h, distance, &result, method))
        throw EStreamError("Invalid stream position");
    return result.QuadPart;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, Mode mode)
    : path_(path), handle_(std::make_unique<Handle>()) {
    const std::wstring wide = Utf8ToWide(path);
    // Shared with nobody (share mode 0) for as long as the stream is open.
    if (mode == Mode::OpenRead) {
        handle_->h = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_->h == INVALID_HANDLE_VALUE)
            throw EFOpenError(
                FileErrorMessage("Cannot open file", path, static_cast<int>(::GetLastError())));
        return;
    }
    handle_->h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_->h == INVALID_HANDLE_VALUE)
        throw EFCreateError(
            FileErrorMessage("Cannot create file", path, static_cast<int>(::GetLastError())));
}

TFileStream::~TFileStream() = default;

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    return ReadHandle(handle_->h, buffer, count, path_);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    return WriteHandle(handle_->h, buffer, count, path_);
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    return SeekHandle(handle_->h, offset, origin);
}

void TFileStream::SetSize(std::int64_t size) {
    const std::int64_t position = Position();
    SeekHandle(handle_->h, size, SeekOrigin::Begin);
    if (!::SetEndOfFile(handle_->h))
        throw EWriteError(
            FileErrorMessage("Cannot write file", path_, static_cast<int>(::GetLastError())));
    SeekHandle(handle_->h, position < size ? position : size, SeekOrigin::Begin);
}

bool TFileStream::CanCutBack() {
    return true;
}

namespace {

class StandardOutput final : public TStream {
  public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        return WriteHandle(::GetStdHandle(STD_OUTPUT_HANDLE), buffer, count, "-");
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return SeekHandle(::GetStdHandle(STD_OUTPUT_HANDLE), offset, origin);
    }
    void SetSize(std::int64_t) override { throw EStreamError("Standard output cannot be resized"); }
};

}  // namespace

std::unique_ptr<TStream> StandardOutputStream() {
    return std::make_unique<StandardOutput>();
}

}  // namespace b64pdf
