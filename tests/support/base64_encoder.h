// Base64 text for the tests, the fuzz targets and the benchmarks: the standard alphabet with
// padding, made in pieces of any size, on one line or broken into lines. Header only, so that
// the Windows UI driver takes it as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace b64pdf::test {

class Base64Encoder {
  public:
    // With `width` 0 the text is one line; otherwise `separator` ends every `width` characters
    // and the last line.
    explicit Base64Encoder(std::size_t width = 0, std::string_view separator = {})
        : width_(width), separator_(separator) {}

    // Appends the text of `bytes` to `out`; bytes short of a group of three wait for the next.
    void Add(const std::uint8_t* bytes, std::size_t count, std::string& out) {
        for (std::size_t i = 0; i < count; ++i) {
            group_[kept_++] = bytes[i];
            if (kept_ == 3) Group(out);
        }
    }

    // Appends the text of the bytes that wait, padded, and ends the last line.
    void Finish(std::string& out) {
        if (kept_ > 0) Group(out);
        if (width_ > 0 && column_ > 0) out += separator_;
        column_ = 0;
    }

  private:
    void Group(std::string& out) {
        static constexpr char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const std::uint32_t word = static_cast<std::uint32_t>(group_[0]) << 16 |
                                   (kept_ > 1 ? static_cast<std::uint32_t>(group_[1]) << 8 : 0) |
                                   (kept_ > 2 ? group_[2] : 0);
        Put(kAlphabet[word >> 18 & 63], out);
        Put(kAlphabet[word >> 12 & 63], out);
        Put(kept_ > 1 ? kAlphabet[word >> 6 & 63] : '=', out);
        Put(kept_ > 2 ? kAlphabet[word & 63] : '=', out);
        kept_ = 0;
    }

    void Put(char c, std::string& out) {
        out += c;
        if (width_ == 0 || ++column_ < width_) return;
        out += separator_;
        column_ = 0;
    }

    std::size_t width_;
    std::string separator_;
    std::uint8_t group_[3] = {};
    std::size_t kept_ = 0;
    std::size_t column_ = 0;
};

// `bytes` as Base64 on one line.
inline std::string EncodeBase64(const std::vector<std::uint8_t>& bytes) {
    Base64Encoder encoder;
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    encoder.Add(bytes.data(), bytes.size(), text);
    encoder.Finish(text);
    return text;
}

}  // namespace b64pdf::test
