#include "extract/layers/layer_chance.h"

#include <bit>
#include <cstring>

#include "EncdDecd/group.h"

namespace b64pdf {

namespace {

constexpr std::uint32_t kOnes = 0x01010101u;
constexpr std::uint32_t kHigh = 0x80808080u;

// Bit 7 of each byte of `w` (bytes below 0x80): whether it lies in [lo, hi]. No byte carries
// into the next one.
constexpr std::uint32_t InRange(std::uint32_t w, std::uint8_t lo, std::uint8_t hi) {
    const std::uint32_t atLeast = w + kOnes * (0x80u - lo);
    const std::uint32_t atMost = ~(w + kOnes * (0x7Fu - hi));
    return atLeast & atMost & kHigh;
}

// Whether all four bytes of `w` are characters of the standard alphabet.
constexpr bool IsAlphabet(std::uint32_t w) {
    if ((w & kHigh) != 0) return false;
    const std::uint32_t in = InRange(w, 'A', 'Z') | InRange(w, 'a', 'z') | InRange(w, '/', '9') |
                             InRange(w, '+', '+');
    return in == kHigh;
}

}  // namespace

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
    std::uint32_t runs = runs_;
    unsigned previous = previous_;  // the values of the last two characters
    bool open = open_;
    std::size_t i = 0;
    while (i < n && !open) {
        // Four characters of the alphabet that begin a quad of the stretch, at once.
        if constexpr (std::endian::native == std::endian::little) {
            std::uint32_t w = 0;
            if ((count & 3) == 0 && count >= 8 && i + 4 <= n &&
                (std::memcpy(&w, text + i, 4), IsAlphabet(w))) {
                // Byte r: whether the character at place r has a value below 32 ("A" to "f").
                const std::uint32_t low = InRange(w, 'A', 'Z') | InRange(w, 'a', 'f');
                runs = (runs + kOnes) & ((low >> 7) * 0xFFu);
                open = ((runs + kOnes * (0x80u - kGroupsInRun)) & kHigh) != 0;
                count += 4;
                i += 4;
                continue;
            }
        }
        const unsigned v = base64::kValue[text[i++]];
        if (v == base64::kForeign) continue;
        // "=" changes what the groups after it yield.
        open = v == base64::kPadValue;
        // Grouping count - 2 begins as a DER structure that may hold text (0x30 and a length
        // byte from 0x80 to 0x84) when its characters begin "MI" and one of "A" to "T".
        open = open || (count - 2 < 4 && previous == (12u << 8 | 8u) && v < 20);
        const unsigned shift = 8 * static_cast<unsigned>(count & 3);
        const std::uint32_t run = v < 32 ? ((runs >> shift) & 0xFFu) + 1 : 0;
        runs = (runs & ~(0xFFu << shift)) | (run << shift);
        open = open || run >= kGroupsInRun;
        previous = (previous << 8 | v) & 0xFFFFu;
        ++count;
    }
    // Once the chance is open only the characters are counted, up to the length that matters.
    for (; i < n && count < kLayerRunCharacters; ++i)
        count += base64::kValue[text[i]] != base64::kForeign;
    count_ = count;
    runs_ = runs;
    previous_ = static_cast<std::uint16_t>(previous);
    open_ = open;
}

bool LayerChance::Possible() const {
    return open_ && count_ >= kLayerRunCharacters;
}

}  // namespace b64pdf
