/*
 * Builds a big Base64 file without holding its whole text in memory: bytes pass through an encoder
 * into a string buffer, which goes to the file when it grows past a threshold. Head, generated
 * lines and tail form one unbroken Base64 stream, since the encoder is finished once, after the
 * last piece. A failed write is remembered and turns the final result into 0.
 */
#include "large_source.h"

#include <windows.h>

#include "support/base64_encoder.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace ui {

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const { ::CloseHandle(h); }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// Bytes in, Base64 lines of 76 characters out to the file, in blocks of about 1 MiB.
class Encoder {
  public:
    explicit Encoder(HANDLE file) : file_(file) {}

    void Put(const unsigned char* bytes, std::size_t count) {
        count_ += count;
        base64_.Add(bytes, count, out_);
        if (out_.size() >= (1u << 20)) Flush();
    }

    // Encodes what is left, padded, and writes out; true when every byte reached the file.
    bool Finish() {
        base64_.Finish(out_);
        Flush();
        return ok_;
    }

    std::uint64_t Count() const { return count_; }

  private:
    void Flush() {
        // A short write counts as a failure too. ok_ never returns to true, so a later good block
        // can't hide a gap.
        DWORD written = 0;
        if (!::WriteFile(file_, out_.data(), static_cast<DWORD>(out_.size()), &written, nullptr) ||
            written != out_.size())
            ok_ = false;
        out_.clear();
    }

    HANDLE file_;
    b64pdf::test::Base64Encoder base64_{76, "\r\n"};
    std::string out_;
    std::uint64_t count_ = 0;
    bool ok_ = true;
};

}  // namespace

std::uint64_t WriteLargeSource(const std::wstring& path, const std::vector<unsigned char>& head,
                               std::uint64_t padding, const std::vector<unsigned char>& tail) {
    // CREATE_NEW refuses an existing file, which stays untouched.
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    const FileHandle file(h);
    Encoder encoder(file.get());
    encoder.Put(head.data(), head.size());
    std::string comment(78, 'x');
    comment.front() = '%';
    comment.back() = '\n';
    for (std::uint64_t left = padding; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, 78));
        // Closes a shorter last piece as a line: padding 80 gives 78 bytes, then "%" and a line
        // feed; 79 leaves the line feed alone.
        comment[n - 1] = '\n';
        encoder.Put(reinterpret_cast<const unsigned char*>(comment.data()), n);
        left -= n;
    }
    encoder.Put(tail.data(), tail.size());
    return encoder.Finish() ? encoder.Count() : 0;
}

}  // namespace ui
