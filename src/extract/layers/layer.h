// A layer below the source: the decoded bytes of a stretch that hold text of their own (a mail,
// JSON, XML), read as the source's text is read: in stretches, escapes read, in the four
// groupings, its documents written by the same writer. Each "-" and "_" of URL-safe text is read
// as the "+" and "/" it stands for (see LayerAlphabet), so one reading serves both alphabets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "extract/pass/reading.h"
#include "extract/names/recent_text.h"
#include "platform/memory.h"

namespace b64pdf {

// Reads "-" and "_" as the URL-safe alphabet's characters where they stand in URL-safe text: right
// after a letter or digit, or anywhere in a run of text (bytes that stand in a stretch) whose
// first such character was one of them; there "+" and "/" end the text. Elsewhere "-" and "_"
// stay foreign bytes, as in the standard alphabet, so a MIME boundary line after a part's Base64
// text still ends it.
class LayerAlphabet {
  public:
    // text[0..n) in the standard alphabet: `text` itself when nothing changes, else `room`.
    const std::uint8_t* Read(const std::uint8_t* text, std::size_t n, std::uint8_t* room);

  private:
    enum class Alphabet : std::uint8_t { Open, Standard, UrlSafe };

    void Settle(const std::uint8_t* text, std::size_t n);

    Alphabet alphabet_ = Alphabet::Open;
    bool afterCharacter_ = false;
};

class Layer {
  public:
    // `origin`: where the outermost Base64 text that holds the layer begins, the offset its
    // documents are listed at. `names`: look for each document's name in the layer's text.
    Layer(DocumentWriter& writer, Scope scope, bool names, int depth, std::int64_t origin);

    // The layer's next text; none is read once the reading wants no more.
    void Text(const std::uint8_t* text, std::size_t n);
    // The layer's text has ended.
    void Finish();

  private:
    std::optional<RecentText> recent_;
    Reading reading_;
    LayerAlphabet alphabet_;
    MemoryBlock room_;
    std::int64_t at_ = 0;  // the layer's text taken so far
};

}  // namespace b64pdf
