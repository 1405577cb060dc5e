// Whether a stretch's Base64 characters could decode to the text of a layer in any of its
// groupings, told from the characters alone, without decoding them. The filter (see LayerFilter)
// asks for a run of kLayerRun bytes that may stand in text, all of them ASCII; a run that long
// holds at least 20 whole groups of three bytes, and the first byte of a group is ASCII only when
// the character that begins the group has a value below 32. So a grouping can pass only if 20 of
// its groups in a row begin with such a character: 20 characters in a row of one place modulo
// four. Text decoded through a DER structure need not stand in one run of bytes, so a grouping
// that begins as one is not ruled out; nor is any stretch that holds "=".
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "extract/layers/layer_filter.h"

namespace b64pdf {

// Invariant: runs_[r] counts the characters, in a row among those at place r modulo four, that
// could begin an ASCII group, up to the last character looked at (at most 20). A stretch's first
// text waits unlooked-at while it is too short to hold a run (most stretches of words and
// URL-safe text).
class LayerChance {
  public:
    // The stretch's next text: characters, and separators that are passed over.
    void Add(const std::uint8_t* text, std::size_t n);
    // Whether the characters added so far leave a layer possible in some grouping.
    bool Possible() const;
    // A quicker look at a whole stretch, text[0..n) (characters and separators): false only where
    // the stretch's Possible() is false, true where it may be (a run of 20, "=", a DER start).
    static bool MayOpen(const std::uint8_t* text, std::size_t n);
    // A new stretch begins.
    void Reset() {
        waiting_ = count_ = 0;
        std::fill(std::begin(runs_), std::end(runs_), std::uint8_t{0});
        previous_ = 0;
        open_ = false;
    }

  private:
    static constexpr std::uint8_t kGroupsInRun = 20;

    void Look(const std::uint8_t* text, std::size_t n);

    std::uint8_t wait_[kLayerRunCharacters];
    std::size_t waiting_ = 0;  // kLayerRunCharacters once the text is looked at as it comes
    std::size_t count_ = 0;
    std::uint8_t runs_[4] = {};
    std::uint16_t previous_ = 0;
    bool open_ = false;  // a run of 20, "=", or a DER start was met
};

}  // namespace b64pdf
