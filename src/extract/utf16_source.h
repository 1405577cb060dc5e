// The source as text of one byte a character: UTF-16 text, little or big endian, with or
// without its byte order mark, reads as the characters it holds.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/stream.h"

namespace b64pdf {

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

  private:
    TStream& source_;
    std::unique_ptr<TStream> utf16_;
    std::int64_t start_ = 0;  // the first character's offset in `source`
    int unit_ = 1;
};

}  // namespace b64pdf
