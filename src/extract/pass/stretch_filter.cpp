#include "extract/pass/stretch_filter.h"

#include <algorithm>
#include <cstring>

#include "EncdDecd/group.h"
#include "extract/layers/layer_filter.h"

namespace b64pdf {

namespace {

// Without "=" every grouping's bytes are the characters' six bits each, one after the other, and
// a "%PDF-" header that begins at bit 0, 2 or 4 of a character leaves six whole characters that
// spell "JVBERi", "VQREYt" or "lUERGL"; kSpelledE[k] is where the "E" stands in each. "=" changes
// what a group yields, so text that holds one is decoded.
constexpr const char* kSpelled[] = {"JVBERi", "VQREYt", "lUERGL"};
constexpr std::ptrdiff_t kSpelledE[] = {3, 3, 2};

// Whether chars[0..n) hold "=" or one of the spellings.
bool Spells(const std::uint8_t* chars, std::size_t n) {
    if (std::memchr(chars, base64::kPad, n) != nullptr) return true;
    const std::uint8_t* const end = chars + n;
    for (const std::uint8_t* e = chars;
         (e = static_cast<const std::uint8_t*>(
              std::memchr(e, 'E', static_cast<std::size_t>(end - e)))) != nullptr;
         ++e) {
        for (std::size_t k = 0; k < 3; ++k)
            if (e - chars >= kSpelledE[k] && end - e >= 6 - kSpelledE[k] &&
                std::memcmp(e - kSpelledE[k], kSpelled[k], 6) == 0)
                return true;
    }
    return false;
}

bool IsCharacter(std::uint8_t c) {
    return base64::kValue[c] < base64::kPadValue;
}

}  // namespace

// Whether a grouping of the short stretch chars[0..n) could decode to a header. A document takes
// ten bytes, so fourteen characters at least.
bool MayShowHeader(const std::uint8_t* chars, std::size_t n) {
    return n >= 14 && Spells(chars, n);
}

bool MayHoldLayer(const std::uint8_t* chars, std::size_t n) {
    if (n < kLayerRunCharacters) return false;
    LayerChance chance;
    chance.Add(chars, n);
    return chance.Possible();
}

StretchWatch::StretchWatch(const std::uint8_t* open, std::size_t n, bool layers)
    : layers_(layers) {
    if (Spells(open, n)) clear_ = false;
    if (layers_) layer_.Add(open, n);
    Keep(open, n);
}

bool StretchWatch::Break(std::int64_t raw) {
    if (layers_ && layer_.Possible()) clear_ = false;
    if (!clear_) return false;
    clearTo_ = raw;
    tailCount_ = 0;
    layer_.Reset();
    return true;
}

bool StretchWatch::Text(const std::uint8_t* text, std::size_t n, std::int64_t) {
    if (tailCount_ > 0) {
        // A spelling across the seam with the stretch's text before.
        std::uint8_t seam[2 * kSide];
        std::memcpy(seam, tail_, tailCount_);
        std::size_t k = tailCount_;
        for (std::size_t i = 0; i < n && k < tailCount_ + kSide; ++i)
            if (IsCharacter(text[i])) seam[k++] = text[i];
        if (Spells(seam, k)) return clear_ = false;
    }
    // Short pieces (the words of a text, the pieces between joints) are looked at a byte at a
    // time for "=" and the "E" of a spelling; long ones with memchr, once for each.
    constexpr std::size_t kShort = 64;
    if (n <= kShort) {
        for (std::size_t i = 0; i < n; ++i) {
            if (text[i] == base64::kPad) return clear_ = false;
            if (text[i] == 'E' && SpelledAround(text, n, i)) return clear_ = false;
        }
    } else {
        if (std::memchr(text, base64::kPad, n) != nullptr) return clear_ = false;
        const std::uint8_t* const end = text + n;
        for (const std::uint8_t* e = text;
             (e = static_cast<const std::uint8_t*>(
                  std::memchr(e, 'E', static_cast<std::size_t>(end - e)))) != nullptr;
             ++e)
            if (SpelledAround(text, n, static_cast<std::size_t>(e - text))) return clear_ = false;
    }
    if (layers_) layer_.Add(text, n);
    Keep(text, n);
    return true;
}

bool StretchWatch::SpelledAround(const std::uint8_t* text, std::size_t n, std::size_t e) {
    std::uint8_t around[7];
    std::size_t before = 0, after = 0;
    for (std::size_t i = e; i-- > 0 && before < 3;)
        if (IsCharacter(text[i])) around[2 - before++] = text[i];
    around[3] = 'E';
    for (std::size_t i = e + 1; i < n && after < 3; ++i)
        if (IsCharacter(text[i])) around[4 + after++] = text[i];
    for (std::size_t k = 0; k < 3; ++k) {
        const auto a = static_cast<std::size_t>(kSpelledE[k]);
        if (before >= a && after >= 5 - a && std::memcmp(around + 3 - a, kSpelled[k], 6) == 0)
            return true;
    }
    return false;
}

void StretchWatch::Keep(const std::uint8_t* text, std::size_t n) {
    // Most often the piece ends in characters.
    if (n >= kSide && std::all_of(text + n - kSide, text + n, IsCharacter)) {
        std::memcpy(tail_, text + n - kSide, kSide);
        tailCount_ = kSide;
        return;
    }
    std::uint8_t last[kSide];
    std::size_t got = 0;
    for (std::size_t i = n; i-- > 0 && got < kSide;)
        if (IsCharacter(text[i])) last[kSide - 1 - got++] = text[i];
    const std::size_t old = std::min(tailCount_, kSide - got);
    std::memmove(tail_, tail_ + tailCount_ - old, old);
    std::memcpy(tail_ + old, last + kSide - got, got);
    tailCount_ = old + got;
}

}  // namespace b64pdf
