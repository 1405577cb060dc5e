// The streams on a system handle, the same on every system over the calls of sys_io.h: a file
// stream's reads, writes and seeks, and the streams on the handles the process was given.
#include <optional>

#include "platform/errors.h"
#include "platform/given_stream.h"
#include "platform/stream.h"
#include "platform/sys_error.h"
#include "platform/sys_io.h"

namespace b64pdf {

namespace {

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

// Reads at `at` where it is given, else at the position.
std::size_t ReadAll(TSysHandle handle, void* buffer, std::size_t count, const Failure& failure,
                    std::optional<std::int64_t> at = std::nullopt) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const TSysTransfer got =
            at ? SysReadAt(handle, p + done, count - done, *at + static_cast<std::int64_t>(done))
               : SysRead(handle, p + done, count - done);
        if (got.error != 0) throw EReadError(failure.Message(got.error));
        if (got.count == 0) break;
        done += got.count;
    }
    return done;
}

std::size_t WriteAll(TSysHandle handle, const void* buffer, std::size_t count,
                     const Failure& failure) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const TSysTransfer put = SysWrite(handle, p + done, count - done);
        if (put.error != 0) throw EWriteError(failure.Message(put.error));
        done += put.count;
    }
    return done;
}

std::int64_t SeekAt(TSysHandle handle, std::int64_t offset, SeekOrigin origin) {
    const std::int64_t position = SysSeek(handle, offset, origin);
    if (position < 0) throw EStreamError("Invalid stream position");
    return position;
}

// A stream on a handle the process was given, looked up by its number at each call; never
// closed here. Its failures name `path`, or none for a standard stream.
class GivenStream final : public TStream {
  public:
    GivenStream(int number, const char* readFailure, const char* writeFailure,
                std::string path = {})
        : number_(number),
          path_(std::move(path)),
          read_{readFailure, path_.empty() ? nullptr : &path_},
          write_{writeFailure, path_.empty() ? nullptr : &path_} {}
    std::size_t Read(void* buffer, std::size_t count) override {
        return ReadAll(SysGivenHandle(number_), buffer, count, read_);
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        return WriteAll(SysGivenHandle(number_), buffer, count, write_);
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return SeekAt(SysGivenHandle(number_), offset, origin);
    }
    void SetSize(std::int64_t) override { throw EWriteError(write_.Message(SysNoPositionError())); }
    bool CanSeek() override { return SysIsFile(SysGivenHandle(number_)); }
    bool WaitsForReader() override { return SysWaitsForReader(SysGivenHandle(number_)); }

  private:
    int number_;
    std::string path_;
    Failure read_, write_;
};

}  // namespace

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    return ReadAll(SysHandleOf(*this), buffer, count, {readFailure_, &shownName_});
}

std::size_t TFileStream::ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
    if (!ReadsInParallel()) return TStream::ReadAt(buffer, count, offset);
    return ReadAll(SysHandleOf(*this), buffer, count, {readFailure_, &shownName_}, offset);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    return WriteAll(SysHandleOf(*this), buffer, count, {writeFailure_, &shownName_});
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    return SeekAt(SysHandleOf(*this), offset, origin);
}

bool TFileStream::WaitsForReader() {
    return SysWaitsForReader(SysHandleOf(*this));
}

std::unique_ptr<TStream> StandardOutputStream() {
    return std::make_unique<GivenStream>(kStandardOutput, "Cannot read from standard output",
                                         "Cannot write to standard output");
}

std::unique_ptr<TStream> StandardInputStream() {
    return std::make_unique<GivenStream>(kStandardInput, "Cannot read from standard input",
                                         "Cannot write to standard input");
}

std::unique_ptr<TStream> GivenFileStream(int number, std::string path) {
    return std::make_unique<GivenStream>(number, "Cannot read file", "Cannot write file",
                                         std::move(path));
}

}  // namespace b64pdf
