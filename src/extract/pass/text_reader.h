// Splits source text into the stretches of one Base64 encoding each, and reads the escapes that
// JSON, XML and HTML put in place of characters.
//
// A stretch runs while the bytes between Base64 characters are what encoders put between lines
// and characters: CR, LF, blank, tab, NUL (UTF-16 text), and the escapes of line breaks. Any other
// byte ends it, and so does "=" padding followed by more Base64 text, where a new encoding
// begins. Escaped characters stand for what they encode: "\/", "\u002B", "&#x2B;", "&#61;".
// A run of "-" and "_" with a letter or digit directly on each side is a joint: there the text may
// be URL-safe Base64 that goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "EncdDecd/decoder.h"

namespace b64pdf {

class TextSink {
  public:
    // Text of the current stretch: Base64 characters and separators. `raw` is the source offset
    // of text[0] (of the escape, for an escaped character). Returns false to stop.
    virtual bool Text(const std::uint8_t* text, std::size_t n, std::int64_t raw) = 0;
    // The stretch ends before the source byte at `raw`. Returns false to stop.
    virtual bool Break(std::int64_t raw) = 0;
    // The stretch ends at a joint that begins at `raw`. Returns false to stop.
    virtual bool Joint(std::int64_t raw) = 0;

  protected:
    ~TextSink() = default;
};

// Bytes copied by Unescape, and of the text they stand for.
struct Unescaped {
    std::size_t count;
    std::size_t used;
};

// A chunk's bytes from `lead` on, copied by Unescape (or as they stand) to text[0..size.count).
struct PlainText {
    std::size_t lead;
    const std::uint8_t* text;
    Unescaped size;
};

class TextReader {
  public:
    // Everything the reader carries from one chunk to the next: a copy restarts it there.
    struct State {
        std::uint8_t pending[12] = {};  // an escape that the last chunk cut off
        std::uint8_t pendingSize = 0;
        std::int64_t pendingRaw = 0;
        bool afterPad = false;  // "=" seen, and since then only "=" and separators
        std::uint8_t last = 0;  // the source byte before the chunk
        std::int64_t run = -1;  // where a run of "-" and "_" after a letter or digit began
        bool joiners = false;   // a "-" or "_" stood in the text read so far
    };

    TextReader() = default;
    explicit TextReader(const State& state) : state_(state) {}
    const State& Saved() const { return state_; }
    // Whether the last chunk left nothing half read: no escape, no run of "-" and "_".
    bool Settled() const { return state_.pendingSize == 0 && state_.run < 0; }
    // Whether a "-" or "_" stood anywhere in the text read so far (escapes included): without
    // one, no text reads otherwise in the URL-safe alphabet.
    bool MetJoiners() const { return state_.joiners; }

    // Reads the chunk text[0..n) that begins at source offset `raw`. Returns false if the sink
    // asked to stop.
    bool Read(const std::uint8_t* text, std::size_t n, std::int64_t raw, TextSink& sink);
    // The same for a chunk whose bytes after plain.lead hold no special byte but the escapes
    // that Unescape replaces, as found elsewhere: the bytes before as they stand, then once
    // nothing is half read, plain.text in one piece, then the rest.
    bool ReadPlain(const std::uint8_t* text, std::size_t n, std::int64_t raw, TextSink& sink,
                   const PlainText& plain);
    // The source has ended: an escape left incomplete ends the stretch.
    bool Finish(std::int64_t raw, TextSink& sink);

  private:
    bool Run(const std::uint8_t* text, std::size_t n, std::int64_t raw, TextSink& sink);
    bool Scan(const std::uint8_t* text, std::size_t n, std::int64_t raw, TextSink& sink);
    std::size_t EndRun(const std::uint8_t* text, std::size_t n, bool& stop, TextSink& sink);
    bool Char(std::uint8_t c, std::int64_t raw, TextSink& sink);

    State state_{};
};

// Index of the first byte of text[0..n) that is no Base64 character and no separator (see
// base64::SpecialFinder), n when there is none; `vector` looks over long runs of text.
std::size_t FindSpecial(base64::SpecialFinder vector, const std::uint8_t* text, std::size_t n);

// Copies text[0..n) to `to` (room for n bytes) with each escape of a Base64 character or of a
// separator replaced by the byte it stands for, other bytes as they stand, up to an escape that
// the text cuts off at its end. Where the copy holds no special byte, a reader settled at the
// text's start reads the same characters from it as from those bytes, and no end of a stretch.
// None where the text holds an escape of another character or of "=".
std::optional<Unescaped> Unescape(const std::uint8_t* text, std::size_t n, std::uint8_t* to);

// Copies text[0..n) to `to` with the URL-safe alphabet's "-" and "_" swapped with "+" and "/",
// so that the URL-safe text reads as standard Base64 and "+" and "/" become foreign bytes.
void SwapUrlSafeAlphabet(const std::uint8_t* text, std::size_t n, std::uint8_t* to);

}  // namespace b64pdf
