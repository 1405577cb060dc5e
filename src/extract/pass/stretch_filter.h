// The stretch pre-filter: which stretches, and so which leading part of a chunk, can be passed over
// without decoding them. A "%PDF-" header decoded from a stretch without "=" shows in its
// characters as one of three six-character spellings, whichever of the three bit offsets it takes;
// a stretch whose characters hold neither "=" nor a spelling holds no document in any grouping,
// so the reading may start afresh after its end and lose nothing, unless its characters may
// decode to the text of a layer below (see LayerChance).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "extract/layers/layer_chance.h"
#include "extract/pass/text_reader.h"

namespace b64pdf {

// Whether a grouping of the short stretch chars[0..n) could decode to a header. A document takes
// ten bytes, so fourteen characters at least.
bool MayShowHeader(const std::uint8_t* chars, std::size_t n);

// Whether the stretch chars[0..n) could decode to a run of the layer filter (see LayerChance).
bool MayHoldLayer(const std::uint8_t* chars, std::size_t n);

// The stretches of a chunk as the reading reads them, escapes read and separators taken out,
// watched for "=" and the spelled headers: how far they may be passed over. That is to the last
// end of a stretch before which no stretch's characters hold either; a spelling is six
// characters, and "E" stands among its middle two, so each is found within three characters of
// an "E" or across the seam between two pieces of text (five characters either side).
class StretchWatch final : public TextSink {
  public:
    // `open`: the characters of the stretch that the chunk goes on. `layers`: a stretch whose
    // characters may decode to a layer's text is not clear either.
    StretchWatch(const std::uint8_t* open, std::size_t n, bool layers);
    // Where the reading may start afresh: the raw offset of the last end of a clear stretch.
    std::optional<std::int64_t> ClearTo() const { return clearTo_; }

    bool Text(const std::uint8_t* text, std::size_t n, std::int64_t raw) override;
    bool Joint(std::int64_t raw) override { return Break(raw); }
    bool Break(std::int64_t raw) override;

    // Whether the characters around the "E" at text[e], within the text, spell a header.
    static bool SpelledAround(const std::uint8_t* text, std::size_t n, std::size_t e);

  private:
    static constexpr std::size_t kSide = 5;

    // Whether the piece text[0..n) holds "=" or a spelling within it.
    static bool SpelledIn(const std::uint8_t* text, std::size_t n);

    // The stretch's last characters, with those of text[0..n) after them.
    void Keep(const std::uint8_t* text, std::size_t n);

    const bool layers_;
    LayerChance layer_;  // of the stretch being watched
    bool clear_ = true;
    std::optional<std::int64_t> clearTo_;
    std::uint8_t tail_[kSide] = {};
    std::size_t tailCount_ = 0;
};

// How far the stretches of a chunk are clear, looked at without a TextReader while they hold no
// "=" and no escape: most text that is no Base64 (words, URL-safe text read in the standard
// alphabet) is one short stretch after another, and a call for each piece and end costs more
// than the look at its characters.
struct ClearScan {
    std::size_t to = 0;    // the last end of a clear stretch (the byte that ended it), or 0
    std::size_t next = 0;  // see ClearStretches
    // The look stopped at a "=" or the start of an escape, in the stretch that begins at `to`:
    // the stretches from there on are the reader's.
    bool halted = false;
    bool joiners = false;  // a "-" or "_" stood in the chunk up to `to`
    // For a look ahead: where the stretches after the first begin (0: the first runs to the
    // chunk's end, or the look stopped in it).
    std::size_t rest = 0;
};

// The look at the stretches of chunk[0..n) after its first, which the reading looks at when its
// turn comes (the first goes on a stretch the reading may have begun): the same for any reading
// in stretches with the same `layers`, so that the core that read the chunk looks ahead.
struct StretchesAhead {
    const std::uint8_t* chunk;
    std::size_t n;
    bool layers;
    ClearScan scan;
};
StretchesAhead LookAhead(const std::uint8_t* chunk, std::size_t n, bool layers);

// How far the stretches of a chunk may be passed over, and where to look again.
struct ClearStretches {
    // The last end of a stretch before which every stretch is clear; 0 when there is none.
    std::size_t to = 0;
    // Past the byte after the end of the first stretch that is not clear, when only its layer
    // chance made it so: the reader reads it whole before the look starts again there. 0 when
    // the reader reads the rest of the chunk.
    std::size_t next = 0;
};

// The stretches of chunk[0..n) (at raw offset `raw`), read by a reader settled in `state`, as a
// StretchWatch fed by a TextReader tells them. open[0..count) are the characters of the stretch
// that the chunk goes on. `joiners` tells whether a "-" or "_" stood in the text so far, up to
// `to` at least. `ahead`, where it is the chunk's, holds the look at its stretches after the
// first.
ClearStretches ClearPrefix(const std::uint8_t* chunk, std::size_t n, std::int64_t raw,
                           const TextReader::State& state, const std::uint8_t* open,
                           std::size_t count, bool layers, bool& joiners,
                           const StretchesAhead* ahead = nullptr);

}  // namespace b64pdf
