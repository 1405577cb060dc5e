/*
 * Finds the bounds of the first document by plain searches over the whole buffer: header, first
 * trailer, next header, then the last trailer before that. Each search starts just past the marker
 * found before it.
 */
#include "support/locate.h"

#include <algorithm>
#include <string_view>

namespace b64pdf {

namespace {

// Offset of the first `marker` that begins at or after `from`, or `count` when there is none.
std::size_t Find(const std::uint8_t* bytes, std::size_t count, std::size_t from,
                 const char* marker) {
    // Keeps the search from starting past the end. A failed search also gives `count`, as
    // std::search returns its end.
    if (from >= count) return count;
    const auto* end = bytes + count;
    const auto* hit =
        std::search(bytes + from, end, marker, marker + kMarkerSize,
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    return static_cast<std::size_t>(hit - bytes);
}

}  // namespace

DocumentLocation LocateDocument(const std::uint8_t* bytes, std::size_t count) {
    DocumentLocation loc;
    const std::size_t header = Find(bytes, count, 0, kHeader);
    if (header == count) return loc;
    loc.HeaderIndex = static_cast<std::int64_t>(header) + 1;
    const std::size_t first = Find(bytes, count, header + kMarkerSize, kTrailer);
    // The header's index stays set here, but Found() is false.
    if (first == count) return loc;
    loc.FirstTrailerIndex = static_cast<std::int64_t>(first) + 1;
    const std::size_t next = Find(bytes, count, first + kMarkerSize, kHeader);
    std::size_t last = first;
    // These searches stop at `next`, so a miss returns `next` and ends the loop.
    for (std::size_t t = first; t < next && t + kMarkerSize <= next;
         t = Find(bytes, next, t + kMarkerSize, kTrailer))
        last = t;
    loc.TrailerIndex = static_cast<std::int64_t>(last) + 1;
    loc.DocumentStart = loc.HeaderIndex - 1;
    std::size_t end = last + kMarkerSize;
    if (end < count && bytes[end] == '\r') ++end;
    if (end < count && bytes[end] == '\n' && (end == last + kMarkerSize || bytes[end - 1] == '\r'))
        ++end;
    // For "%PDF-x%%EOF" with CR LF, the trailer is at offset 6, `end` goes 11, 12, 13, and the
    // length is 13.
    loc.DocumentLength = static_cast<std::int64_t>(end) - loc.DocumentStart;
    return loc;
}

}  // namespace b64pdf
