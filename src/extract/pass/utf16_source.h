// The source as text of one byte a character: UTF-16 text, little or big endian, with or
// without its byte order mark, reads as the characters it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/stream.h"

namespace b64pdf {

// A character of UTF-16 text that the text shows as one foreign byte: its offset in the text and
// its code unit.
struct WideUnit {
    std::int64_t at;
    std::uint16_t unit;
};

class Utf16Stream;

class TextSource {
  public:
    // Looks at the first bytes of `source` from its position; leaves the position there.
    explicit TextSource(TStream& source);
    ~TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    // The text, read from its position on: `source` itself unless it is UTF-16.
    TStream& Stream();
    // The offset in `source` of the character at offset `at` of the text.
    std::int64_t SourceOffset(std::int64_t at) const;

    // From now on each read of Stream() notes the characters it shows as one foreign byte.
    void NoteWideUnits();
    // Those of the last read, in order; none unless the source is UTF-16.
    const std::vector<WideUnit>& WideUnits() const;

  private:
    TStream& source_;
    std::unique_ptr<Utf16Stream> utf16_;
    std::int64_t start_ = 0;  // the first character's offset in `source`
    int unit_ = 1;
};

}  // namespace b64pdf
