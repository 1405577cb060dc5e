/*
 * Holds back one grouping's text until it is known whether a layer is read from it. Watch sends
 * the bytes through the DER reader to the filter, keeping the latest text in back_ until the run
 * ends and later text in held_. Release then hands out both, and Pass continues with the same DER
 * state.
 */
#include "extract/layers/layer_watch.h"

#include <algorithm>
#include <cstring>

#include "extract/pass/sizes.h"

namespace b64pdf {

namespace {
// Text of the layer after its run, held while the grouping's choice waits.
constexpr std::size_t kHeldText = 1 << 16;
}  // namespace

LayerWatch::LayerWatch() : back_(kLayerBack) {}

void LayerWatch::Reset() {
    der_ = DerText();
    filter_.Reset();
    kept_ = 0;
    held_.Clear();
    // firstTwo_ needs no clearing: it is read only once fed_ reaches 2, when both bytes are new.
    fed_ = lead_ = 0;
}

void LayerWatch::Look(const std::uint8_t* bytes, std::size_t n) {
    // Watch calls this only while fed_ is below kLead, so the subtraction cannot wrap.
    const auto m = static_cast<std::size_t>(std::min<std::uint64_t>(n, kLead - fed_));
    for (std::size_t i = 0; i < m && fed_ + i < 2; ++i) firstTwo_[fed_ + i] = bytes[i];
    // The last byte that is no text decides: looked for from the end, where bytes that are no
    // text at all stop the search at once.
    for (std::size_t i = m; i-- > 0;) {
        const std::uint8_t b = bytes[i];
        const bool text = (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n' || b == 0;
        if (!text) {
            lead_ = fed_ + i + 1;
            break;
        }
    }
    fed_ += m;
    // A DER start such as 0x30 0x82 holds a byte that is no text, which would have moved lead_
    // past it.
    if (fed_ >= 2 && firstTwo_[0] == 0x30 && firstTwo_[1] >= 0x80 && firstTwo_[1] <= 0x84) lead_ = 0;
}

void LayerWatch::Keep(const std::uint8_t* text, std::size_t n) {
    if (n >= kLayerBack) {
        std::memcpy(back_.Data(), text + n - kLayerBack, kLayerBack);
        kept_ = kLayerBack;
        return;
    }
    // If kLayerBack were 100, with 80 bytes kept and 50 new, the last 50 kept would move to the
    // front and the new ones follow.
    const std::size_t stay = kept_ + n <= kLayerBack ? kept_ : kLayerBack - n;
    std::memmove(back_.Data(), back_.Data() + kept_ - stay, stay);
    std::memcpy(back_.Data() + stay, text, n);
    kept_ = stay + n;
}

std::optional<std::uint64_t> LayerWatch::Watch(const std::uint8_t* bytes, std::size_t n) {
    if (fed_ < kLead) Look(bytes, n);
    std::optional<std::uint64_t> end;
    der_.Feed(bytes, n, [&](const std::uint8_t* text, std::size_t m) {
        if (filter_.Found()) {
            held_.Append(text, m, kHeldText, true);
            return;
        }
        const auto run = filter_.Look(text, m);
        if (!run) return Keep(text, m);
        // At() counts from the grouping's first byte, structure included, so the result is an
        // offset in the decoded bytes, not in the joined text.
        end = der_.At() + *run;
        Keep(text, *run);
        held_.Append(text + *run, m - *run, kHeldText, true);
    });
    return end;
}

void LayerWatch::Release(const TextPut& put) {
    // back_ goes first because its text precedes that in held_.
    put(back_.Data(), kept_);
    kept_ = 0;
    held_.Take(held_.Size(), put);
}

}  // namespace b64pdf
