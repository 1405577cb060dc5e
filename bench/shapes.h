// Benchmark inputs: one document (a "%PDF-1.7" line, incompressible bytes that hold neither
// marker, a "%%EOF" line) encoded as Base64 text in one of the shapes that real files take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace b64pdf::bench {

struct Shape {
    std::string_view name;
    std::size_t width;  // characters between two separators; 0 for one line
    std::string_view separator;
};

// 76 characters and CR LF (MIME); 64 and LF (PEM); one line; a blank after every 16 characters.
inline constexpr Shape kShapes[] = {
    {"mime", 76, "\r\n"},
    {"lf64", 64, "\n"},
    {"line", 0, ""},
    {"blank16", 16, " "},
};

std::optional<Shape> FindShape(std::string_view name);

// Hands `put` the text, piece by piece, of one document whose text takes at most `size` bytes
// and fills them but for a few. Returns the size of the document.
std::uint64_t WriteDocument(const Shape& shape, std::uint64_t size,
                            const std::function<void(std::string_view)>& put);

// The whole text in memory.
std::string MakeText(const Shape& shape, std::uint64_t size);

}  // namespace b64pdf::bench
