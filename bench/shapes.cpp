#include "shapes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace b64pdf::bench {

namespace {

constexpr std::string_view kHeader = "%PDF-1.7\n";
constexpr std::string_view kTrailer = "\n%%EOF\n";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// splitmix64: fast, and random enough that no compressor gains on it.
class Random {
  public:
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

  private:
    std::uint64_t state_ = 20240601;
};

// Encodes bytes to Base64 and breaks the text into the shape's lines as it goes.
class Encoder {
  public:
    Encoder(const Shape& shape, const std::function<void(std::string_view)>& put)
        : shape_(shape), put_(put) {}

    // `size` is a multiple of 3 except in the last call.
    void Add(const std::uint8_t* bytes, std::size_t size) {
        text_.clear();
        for (std::size_t i = 0; i < size; i += 3) {
            const std::size_t left = size - i;
            const std::uint32_t word =
                static_cast<std::uint32_t>(bytes[i]) << 16 |
                (left > 1 ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
                (left > 2 ? bytes[i + 2] : 0);
            Char(kAlphabet[word >> 18 & 63]);
            Char(kAlphabet[word >> 12 & 63]);
            Char(left > 1 ? kAlphabet[word >> 6 & 63] : '=');
            Char(left > 2 ? kAlphabet[word & 63] : '=');
        }
        put_(text_);
    }

  private:
    void Char(char c) {
        text_.push_back(c);
        if (shape_.width == 0 || ++column_ < shape_.width) return;
        text_.append(shape_.separator);
        column_ = 0;
    }

    const Shape& shape_;
    const std::function<void(std::string_view)>& put_;
    std::string text_;
    std::size_t column_ = 0;
};

}  // namespace

std::optional<Shape> FindShape(std::string_view name) {
    for (const auto& s : kShapes)
        if (s.name == name) return s;
    return std::nullopt;
}

std::uint64_t WriteDocument(const Shape& shape, std::uint64_t size,
                            const std::function<void(std::string_view)>& put) {
    // Text bytes per decoded byte: 4/3, and the separators.
    const double perLine = shape.width == 0
                               ? 1.0
                               : static_cast<double>(shape.width + shape.separator.size()) /
                                     static_cast<double>(shape.width);
    const auto document =
        static_cast<std::uint64_t>(static_cast<double>(size) * 3.0 / 4.0 / perLine) / 3 * 3 - 6;
    const std::uint64_t body = document - kHeader.size() - kTrailer.size();

    Encoder encoder(shape, put);
    Random random;
    std::vector<std::uint8_t> piece(3 << 16);
    std::uint64_t done = 0;  // bytes of the document encoded
    while (done < document) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), document - done));
        for (std::size_t i = 0; i < count; i += 8) {
            const std::uint64_t r = random.Next();
            for (std::size_t k = 0; k < 8 && i + k < count; ++k) {
                const auto b = static_cast<std::uint8_t>(r >> (8 * k));
                piece[i + k] = b == '%' ? '&' : b;  // no "%": neither marker can form
            }
        }
        // The header at the start and the trailer at the end overwrite the random bytes.
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t at = done + i;
            if (at < kHeader.size()) piece[i] = static_cast<std::uint8_t>(kHeader[at]);
            if (at >= kHeader.size() + body)
                piece[i] = static_cast<std::uint8_t>(kTrailer[at - kHeader.size() - body]);
        }
        encoder.Add(piece.data(), count);
        done += count;
    }
    return document;
}

std::string MakeText(const Shape& shape, std::uint64_t size) {
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    WriteDocument(shape, size, [&](std::string_view piece) { text.append(piece); });
    return text;
}

}  // namespace b64pdf::bench
