#include "extract/groupings.h"

#include <cstring>

#include "extract/markers.h"
#include "extract/sizes.h"

namespace b64pdf {

namespace {
// Room for the decoded bytes of one piece of text (at most a chunk) and of a short last group.
constexpr std::size_t kDecodedRoom = base64::Decoder::OutputBound(kChunk) + 3;
// Bytes of the best grouping kept in memory before it is chosen; a choice that waits longer (only
// "=" inside the text can delay it) holds the rest in a temporary file.
constexpr std::size_t kUndecidedHold = 1 << 16;

std::uint64_t BitOf(unsigned skip, std::uint64_t offset) {
    return 6 * std::uint64_t{skip} + 8 * offset;
}
}  // namespace

Groupings::Lane::Lane(unsigned skip) : decoder(skip), buffer(kSeam + kDecodedRoom) {}

void Groupings::Lane::Decoded(std::size_t n) {
    decoded += n;
    fresh = n;
}

void Groupings::Lane::LookForHeader() {
    if (header) return;
    const std::uint8_t* view = View();
    const std::size_t size = kept + fresh;
    const std::uint64_t start = ViewStart();
    std::size_t at = searched > start ? static_cast<std::size_t>(searched - start) : 0;
    while (at + kMarkerSize <= size) {
        const void* hit = std::memchr(view + at, kHeader[0], size - kMarkerSize + 1 - at);
        if (hit == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - view);
        if (std::memcmp(view + at, kHeader, kMarkerSize) == 0) {
            header = start + at;
            return;
        }
        ++at;
    }
    // A header that begins in the last four bytes needs bytes still to come.
    if (decoded >= kMarkerSize - 1) searched = decoded - (kMarkerSize - 1);
}

Groupings::Groupings() {
    for (unsigned s = 0; s < kCount; ++s) lanes_[s].emplace(s);
}

void Groupings::Reset() {
    for (unsigned s = 0; s < kCount; ++s) {
        Lane& lane = *lanes_[s];
        lane.decoder = base64::Decoder(s);
        lane.kept = lane.fresh = 0;
        lane.decoded = lane.searched = 0;
        lane.header.reset();
    }
    chosen_.reset();
    best_.reset();
    bestBytes_.Clear();
}

// Decodes with `decode(decoder, out)` in the chosen grouping, or else in all four, and hands the
// chosen one's bytes on.
template <class Decode>
void Groupings::Step(const Decode& decode, bool final, const ByteSink& put) {
    if (chosen_) {
        Lane& lane = *lanes_[*chosen_];
        const std::size_t got = decode(lane.decoder, lane.buffer.Data());
        lane.decoded += got;
        if (got > 0) put(lane.buffer.Data(), got);
        return;
    }
    for (auto& lane : lanes_) {
        // The seam: the last bytes so far, just before the new ones.
        const std::size_t all = lane->kept + lane->fresh;
        const std::size_t keep = all < kSeam ? all : kSeam;
        std::memmove(lane->buffer.Data() + kSeam - keep, lane->View() + all - keep, keep);
        lane->kept = keep;
        lane->Decoded(decode(lane->decoder, lane->Fresh()));
        lane->LookForHeader();
    }
    Choose(final, put);
}

void Groupings::Update(const std::uint8_t* text, std::size_t n, const ByteSink& put) {
    // The lanes have room for the bytes of a chunk of text at a time.
    while (n > 0) {
        const std::size_t part = n < kChunk ? n : kChunk;
        Step([&](base64::Decoder& d, std::uint8_t* out) { return d.Update(text, part, out); },
             false, put);
        text += part;
        n -= part;
    }
}

void Groupings::Finish(const ByteSink& put) {
    Step([](base64::Decoder& d, std::uint8_t* out) { return d.Finish(out); }, true, put);
}

void Groupings::Choose(bool final, const ByteSink& put) {
    std::optional<unsigned> best;
    for (unsigned s = 0; s < kCount; ++s) {
        const Lane& lane = *lanes_[s];
        if (lane.header && (!best || BitOf(s, *lane.header) < BitOf(*best, *lanes_[*best]->header)))
            best = s;
    }
    if (!best) return;
    // The bytes of the best grouping from its header on, held while the choice waits.
    const Lane& lane = *lanes_[*best];
    if (best != best_) {
        best_ = best;
        bestBytes_.Clear();
        const std::size_t from = static_cast<std::size_t>(*lane.header - lane.ViewStart());
        bestBytes_.Append(lane.View() + from, lane.kept + lane.fresh - from, kUndecidedHold, true);
    } else {
        bestBytes_.Append(lane.Fresh(), lane.fresh, kUndecidedHold, true);
    }
    // A grouping without a header yet may still show one that begins earlier.
    const std::uint64_t bestBit = BitOf(*best, *lane.header);
    for (unsigned s = 0; s < kCount && !final; ++s) {
        const Lane& other = *lanes_[s];
        if (!other.header && BitOf(s, other.searched) < bestBit) return;
    }
    chosen_ = best;
    bestBytes_.Take(bestBytes_.Size(), put);
}

}  // namespace b64pdf
