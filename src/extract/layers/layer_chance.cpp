#include "extract/layers/layer_chance.h"

#include <algorithm>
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

namespace {

// The characters' flags looked at together, at most.
constexpr std::size_t kWindow = 512;

// Whether flags low[0..n) (1 for a character of value below 32) hold 20 in a row of one place
// modulo four: the AND of each flag with those 4, 8, ... 76 places on, built by doubling the
// span, a vector of flags at a time.
bool HoldsRun(std::uint8_t* low, std::size_t n) {
    constexpr std::size_t kSpan = 77;  // from a run's first character to its 20th
    if (n < kSpan) return false;
    std::uint8_t four[kWindow];  // places 0, 4, 8, 12 on
    std::uint8_t* two = low;     // places 0 and 4 on, in place of the flags
    for (std::size_t i = 0; i + 4 < n; ++i) two[i] = two[i] & two[i + 4];
    for (std::size_t i = 0; i + 12 < n; ++i) four[i] = two[i] & two[i + 8];
    std::uint8_t* more = low;  // 8 places on, then 16
    for (std::size_t i = 0; i + 28 < n; ++i) more[i] = four[i] & four[i + 16];
    for (std::size_t i = 0; i + 60 < n; ++i) more[i] = more[i] & more[i + 32];
    unsigned any = 0;
    for (std::size_t i = 0; i + 76 < n; ++i) any |= more[i] & four[i + 64];
    return any != 0;
}

}  // namespace

bool LayerChance::MayOpen(const std::uint8_t* text, std::size_t n) {
    if (std::memchr(text, base64::kPad, n) != nullptr) return true;
    // A grouping that begins as DER: "MI" and one of "A" to "T" from one of the first four places.
    std::uint8_t first[6] = {};
    std::size_t count = 0;
    for (std::size_t i = 0; i < n && count < 6; ++i)
        if (const std::uint8_t v = base64::kValue[text[i]]; v < 64) first[count++] = v;
    for (std::size_t k = 2; k < count; ++k)
        if (first[k - 2] == 12 && first[k - 1] == 8 && first[k] < 20) return true;
    // The characters' flags a window at a time; the last 76 stay for a run still open.
    constexpr std::size_t kKeep = 76;
    std::uint8_t low[kWindow];
    std::size_t have = 0;
    for (std::size_t i = 0; i < n;) {
        // Each byte adds a flag at most.
        for (const std::size_t stop = std::min(n, i + (kWindow - have)); i < stop; ++i) {
            const std::uint8_t v = base64::kValue[text[i]];
            low[have] = v < 32;
            have += v < 64;
        }
        if (have < kWindow) continue;
        std::uint8_t window[kWindow];
        std::memcpy(window, low, have);
        if (HoldsRun(window, have)) return true;
        std::memmove(low, low + have - kKeep, kKeep);
        have = kKeep;
    }
    return HoldsRun(low, have);
}

bool LayerChance::Possible() const {
    return open_ && count_ >= kLayerRunCharacters;
}

}  // namespace b64pdf
