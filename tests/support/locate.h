// Where the PDF document stands among decoded bytes, located over all of them at once: the plain
// statement of the document's bounds that the tests and the fuzz model hold the extraction to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "extract/pass/markers.h"

namespace b64pdf {

// The document runs from the first "%PDF-" through the end of the last "%%EOF" that follows the
// first "%%EOF" after it and comes before the next "%PDF-" (later revisions and linearized
// files end in further trailers; a second document does not belong to the first), and through
// the one end-of-line marker right after that trailer (CR LF, LF or CR), which a signature's
// byte range covers.
struct DocumentLocation {
    std::int64_t HeaderIndex = 0;  // 1-based position of the first "%PDF-", 0 if none
    std::int64_t FirstTrailerIndex =
        0;                           // 1-based position of the first "%%EOF" after it, 0 if none
    std::int64_t TrailerIndex = 0;   // 1-based position of the document's last "%%EOF", 0 if none
    std::int64_t DocumentStart = 0;  // HeaderIndex - 1
    // TrailerIndex + 4 - DocumentStart, plus the end-of-line marker after the trailer; 0 without
    // a document.
    std::int64_t DocumentLength = 0;

    bool Found() const { return TrailerIndex != 0; }
};

// Searches exactly bytes[0..count) and nothing beyond them.
DocumentLocation LocateDocument(const std::uint8_t* bytes, std::size_t count);

}  // namespace b64pdf
