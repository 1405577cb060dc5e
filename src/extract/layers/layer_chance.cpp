#include "extract/layers/layer_chance.h"

#include <cstring>

#include "EncdDecd/group.h"

namespace b64pdf {

void LayerChance::Add(const std::uint8_t* text, std::size_t n) {
    if (waiting_ < kLayerRunCharacters) {
        if (waiting_ + n < kLayerRunCharacters) {
            std::memcpy(wait_ + waiting_, text, n);
            waiting_ += n;
            return;
        }
        Look(wait_, waiting_);
        waiting_ = kLayerRunCharacters;
    }
    Look(text, n);
}

void LayerChance::Look(const std::uint8_t* text, std::size_t n) {
    // In locals: the members are bytes, which the compiler must take to alias the text.
    std::size_t count = count_;
    unsigned runs[4] = {runs_[0], runs_[1], runs_[2], runs_[3]};
    unsigned previous = previous_;  // the values of the last two characters
    unsigned longest = open_ ? kGroupsInRun : 0;
    unsigned pad = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned v = base64::kValue[text[i]];
        if (v == base64::kForeign) continue;
        // Grouping count - 2 begins as a DER structure that may hold text (0x30 and a length
        // byte from 0x80 to 0x84) when its characters begin "MI" and one of "A" to "T".
        if (count - 2 < 4 && previous == (12u << 8 | 8u) && v < 20) longest = kGroupsInRun;
        // "=" (value 64) changes what the groups after it yield.
        pad |= v >> 6;
        unsigned& run = runs[count & 3];
        run = (run + 1) & (0u - static_cast<unsigned>(v < 32));
        longest = run > longest ? run : longest;
        previous = (previous << 8 | v) & 0xFFFFu;
        ++count;
    }
    count_ = count;
    for (unsigned r = 0; r < 4; ++r)
        runs_[r] = static_cast<std::uint8_t>(runs[r] < kGroupsInRun ? runs[r] : kGroupsInRun);
    previous_ = static_cast<std::uint16_t>(previous);
    open_ = pad != 0 || longest >= kGroupsInRun;
}

bool LayerChance::Possible() const {
    return open_ && count_ >= kLayerRunCharacters;
}

}  // namespace b64pdf
