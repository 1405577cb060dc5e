#include "large_source.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace ui {

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const { ::CloseHandle(h); }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineBytes = 57;  // 76 characters

// Bytes in, Base64 lines out to the file, in blocks of about 1 MiB.
class Encoder {
  public:
    explicit Encoder(HANDLE file) : file_(file) {}

    void Put(const unsigned char* bytes, std::size_t count) {
        count_ += count;
        while (count > 0) {
            const std::size_t n = std::min(count, kLineBytes - line_.size());
            line_.insert(line_.end(), bytes, bytes + n);
            bytes += n;
            count -= n;
            if (line_.size() == kLineBytes) EncodeLine();
        }
    }

    // Encodes what is left, padded, and writes out; true when every byte reached the file.
    bool Finish() {
        if (!line_.empty()) EncodeLine();
        Flush();
        return ok_;
    }

    std::uint64_t Count() const { return count_; }

  private:
    void EncodeLine() {
        for (std::size_t i = 0; i < line_.size(); i += 3) {
            const std::size_t n = std::min<std::size_t>(3, line_.size() - i);
            const unsigned v =
                line_[i] << 16 | (n > 1 ? line_[i + 1] << 8 : 0) | (n > 2 ? line_[i + 2] : 0);
            out_.push_back(kAlphabet[v >> 18 & 63]);
            out_.push_back(kAlphabet[v >> 12 & 63]);
            out_.push_back(n > 1 ? kAlphabet[v >> 6 & 63] : '=');
            out_.push_back(n > 2 ? kAlphabet[v & 63] : '=');
        }
        out_ += "\r\n";
        line_.clear();
        if (out_.size() >= (1u << 20)) Flush();
    }

    void Flush() {
        DWORD written = 0;
        if (!::WriteFile(file_, out_.data(), static_cast<DWORD>(out_.size()), &written, nullptr) ||
            written != out_.size())
            ok_ = false;
        out_.clear();
    }

    HANDLE file_;
    std::vector<unsigned char> line_;
    std::string out_;
    std::uint64_t count_ = 0;
    bool ok_ = true;
};

}  // namespace

std::uint64_t WriteLargeSource(const std::wstring& path, const std::vector<unsigned char>& head,
                               std::uint64_t padding, const std::vector<unsigned char>& tail) {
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
        comment[n - 1] = '\n';
        encoder.Put(reinterpret_cast<const unsigned char*>(comment.data()), n);
        left -= n;
    }
    encoder.Put(tail.data(), tail.size());
    return encoder.Finish() ? encoder.Count() : 0;
}

}  // namespace ui
