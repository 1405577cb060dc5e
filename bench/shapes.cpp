/*
 * Builds Base64 text of a given shape and size from one synthetic document. WriteDocument fills a
 * buffer with pseudo-random bytes, lays the markers over them, encodes the buffer and hands the
 * text on, round by round; one encoder serves all rounds and is finished in the last. MakeText
 * gathers the pieces into one string.
 */
#include "shapes.h"

#include "support/base64_encoder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace b64pdf::bench {

namespace {

constexpr std::string_view kHeader = "%PDF-1.7\n";
constexpr std::string_view kTrailer = "\n%%EOF\n";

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
    // The fixed seed makes each run produce the same bytes, so measurements stay comparable.
    std::uint64_t state_ = 20240601;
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
    // Rounded down to whole groups of three bytes, less two groups as slack. For 64 characters and
    // LF, a size of 6500 gives 4875 / (65/64) = 4800, then 4794 bytes, or 6392 characters before
    // separators.
    const auto document =
        static_cast<std::uint64_t>(static_cast<double>(size) * 3.0 / 4.0 / perLine) / 3 * 3 - 6;
    const std::uint64_t body = document - kHeader.size() - kTrailer.size();

    test::Base64Encoder encoder(shape.width, shape.separator);
    std::string text;
    Random random;
    // A multiple of three, so a full piece ends on a group boundary: 196608 bytes make 262144
    // characters.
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
            // The offset in the whole document, so a marker split between two pieces still comes
            // out right.
            const std::uint64_t at = done + i;
            if (at < kHeader.size()) piece[i] = static_cast<std::uint8_t>(kHeader[at]);
            if (at >= kHeader.size() + body)
                piece[i] = static_cast<std::uint8_t>(kTrailer[at - kHeader.size() - body]);
        }
        // The buffer is reused: a view given to `put` holds only until that call returns.
        text.clear();
        encoder.Add(piece.data(), count, text);
        done += count;
        if (done == document) encoder.Finish(text);
        put(text);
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
