#include "extract/pass/stretch_filter.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "EncdDecd/group.h"
#include "EncdDecd/decoder.h"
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

// Whether the "E" that `e` may be stands where a spelling's could: after a "B", "R" or "U" and
// before an "R" or "Y" (the neighbours it has in one of them), or beside a separator, past which
// the neighbour stands. Plain arithmetic, so that a block of bytes is looked at a vector at a time.
std::uint8_t MaySpell(std::uint8_t before, std::uint8_t e, std::uint8_t after) {
    const auto is = [](bool b) { return static_cast<std::uint8_t>(b); };
    const std::uint8_t b =
        is(before == 'B') | is(before == 'R') | is(before == 'U') | is(before <= ' ');
    const std::uint8_t a = is(after == 'R') | is(after == 'Y') | is(after <= ' ');
    return is(e == 'E') & b & a;
}

// The first place from text[i] on where an "E" may be a spelling's (n when there is none); the
// bytes beyond the text count as separators.
std::size_t NextMaySpell(const std::uint8_t* text, std::size_t n, std::size_t i) {
    constexpr std::size_t kBlock = 32;
    while (i < n) {
        if (i > 0 && i + kBlock < n) {
            std::uint8_t any = 0;
            for (std::size_t k = i; k < i + kBlock; ++k)
                any |= MaySpell(text[k - 1], text[k], text[k + 1]);
            if (any == 0) {
                i += kBlock;
                continue;
            }
        }
        for (const std::size_t stop = std::min(n, i + kBlock); i < stop; ++i)
            if (MaySpell(i > 0 ? text[i - 1] : 0, text[i], i + 1 < n ? text[i + 1] : 0) != 0)
                return i;
    }
    return n;
}

// Looks at the stretches of chunk[0..n), `last` the byte before it: the first goes on the stretch
// that `first` watches, and is told to it; the others are looked at whole. Without `first` (a
// look ahead) the first is passed over, and the look tells where the others begin. `ahead`, where
// given, holds that look at them.
ClearScan ScanClear(const std::uint8_t* chunk, std::size_t n, std::uint8_t last,
                    StretchWatch* first, bool layers, const StretchesAhead* ahead) {
    const base64::SpecialFinder vector = base64::ActiveKernel().findSpecial;
    const auto joiner = [](std::uint8_t c) { return c == '-' || c == '_'; };
    ClearScan scan;
    std::size_t from = 0;   // where the stretch looked at begins
    std::size_t spell = 0;  // where an "E" may be a spelling's, from the stretch's start on
    for (bool open = true;; open = false) {
        if (!open && ahead != nullptr && ahead->scan.rest == from && ahead->layers == layers) {
            // The stretches from here on, looked at ahead.
            if (ahead->scan.to > 0) scan.to = ahead->scan.to;
            scan.next = ahead->scan.next;
            scan.halted = ahead->scan.halted;
            scan.joiners = scan.joiners || ahead->scan.joiners;
            return scan;
        }
        const std::size_t end = from + vector(chunk + from, n - from);
        // The last stretch goes on in the next chunk.
        if (end == n) return scan;
        const std::uint8_t c = chunk[end];
        if (c == base64::kPad || c == '\\' || c == '&') {
            scan.halted = true;
            return scan;
        }
        std::size_t next = end + 1;
        if (joiner(c)) {
            while (next < n && joiner(chunk[next])) ++next;
            // After a letter or digit, what follows the run tells how it ends the stretch: the
            // reader waits for the next chunk.
            if (next == n && base64::kValue[end > 0 ? chunk[end - 1] : last] < 62) return scan;
        }
        if (open && first == nullptr) {
            // Looked at ahead: the first stretch waits for the reading's turn.
            scan.rest = next;
            from = next;
            continue;
        }
        bool spelled = false;  // its characters hold "=" or a spelling
        bool layer = false;    // they may decode to a layer's text
        if (open) {
            spelled = end > 0 && !first->Text(chunk, end, 0);
            layer = !spelled && !first->Break(static_cast<std::int64_t>(end));
        } else {
            if (spell < from) spell = NextMaySpell(chunk, n, from);
            for (; !spelled && spell < end; spell = NextMaySpell(chunk, n, spell + 1))
                spelled = StretchWatch::SpelledAround(chunk + from, end - from, spell - from);
            layer = !spelled && layers && MayHoldLayer(chunk + from, end - from);
        }
        // A stretch that may hold a layer is rare among clear ones (a DER start in URL-safe
        // text): the look starts again after it. Spelled stretches come many in a row where
        // they come at all, and the reader reads them all.
        if (spelled || layer) {
            if (layer && next < n) scan.next = next + 1;
            return scan;
        }
        scan.to = end;
        scan.joiners = scan.joiners || joiner(c);
        from = next;
    }
}

}  // namespace

// Whether a grouping of the short stretch chars[0..n) could decode to a header. A document takes
// ten bytes, so fourteen characters at least.
bool MayShowHeader(const std::uint8_t* chars, std::size_t n) {
    return n >= 14 && Spells(chars, n);
}

bool MayHoldLayer(const std::uint8_t* chars, std::size_t n) {
    if (n < kLayerRunCharacters || !LayerChance::MayOpen(chars, n)) return false;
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
    if (SpelledIn(text, n)) return clear_ = false;
    if (layers_) layer_.Add(text, n);
    Keep(text, n);
    return true;
}

bool StretchWatch::SpelledIn(const std::uint8_t* text, std::size_t n) {
    // Short pieces (the words of a text, the pieces between joints) are looked at a byte at a
    // time for "=" and the "E" of a spelling; long ones with memchr, once for each.
    constexpr std::size_t kShort = 64;
    if (n <= kShort) {
        for (std::size_t i = 0; i < n; ++i) {
            if (text[i] == base64::kPad) return true;
            if (text[i] == 'E' && SpelledAround(text, n, i)) return true;
        }
        return false;
    }
    if (std::memchr(text, base64::kPad, n) != nullptr) return true;
    const std::uint8_t* const end = text + n;
    for (const std::uint8_t* e = text;
         (e = static_cast<const std::uint8_t*>(
              std::memchr(e, 'E', static_cast<std::size_t>(end - e)))) != nullptr;
         ++e)
        if (SpelledAround(text, n, static_cast<std::size_t>(e - text))) return true;
    return false;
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

StretchesAhead LookAhead(const std::uint8_t* chunk, std::size_t n, bool layers) {
    StretchesAhead ahead{chunk, n, layers, {}};
    ahead.scan = ScanClear(chunk, n, 0, nullptr, layers, nullptr);
    return ahead;
}

ClearStretches ClearPrefix(const std::uint8_t* chunk, std::size_t n, std::int64_t raw,
                           const TextReader::State& state, const std::uint8_t* open,
                           std::size_t count, bool layers, bool& joiners,
                           const StretchesAhead* ahead) {
    std::optional<StretchWatch> watch(std::in_place, open, count, layers);
    TextReader::State from = state;
    std::size_t start = 0;
    if (!state.afterPad) {
        // Stretch by stretch while no "=" or escape stands in them; from there on the reader's.
        if (ahead != nullptr && (ahead->chunk != chunk || ahead->n != n)) ahead = nullptr;
        const ClearScan scan = ScanClear(chunk, n, state.last, &*watch, layers, ahead);
        joiners = state.joiners || scan.joiners;
        if (!scan.halted) return {scan.to, scan.next};
        start = scan.to;
        if (start > 0) {
            from = TextReader::State{};
            from.last = chunk[start - 1];
            from.joiners = joiners;
        }
        watch.emplace(open, start > 0 ? 0 : count, layers);
    }
    TextReader reader(from);
    reader.Read(chunk + start, n - start, raw + static_cast<std::int64_t>(start), *watch);
    joiners = reader.MetJoiners();
    const auto to = watch->ClearTo();
    return {to && *to > raw ? static_cast<std::size_t>(*to - raw) : start, 0};
}

}  // namespace b64pdf
