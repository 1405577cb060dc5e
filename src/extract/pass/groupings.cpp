#include "extract/pass/groupings.h"

#include <algorithm>
#include <cstring>

#include "extract/pass/markers.h"
#include "extract/pass/sizes.h"

namespace b64pdf {

namespace {
// Room for the decoded bytes of one piece of text (at most a chunk) and of a short last group.
std::size_t DecodedRoom() {
    return base64::Decoder::OutputBound(bufferSizes.chunk) + 3;
}
// Bytes of the best grouping kept in memory before it is chosen; a choice that waits longer (only
// "=" inside the text can delay it) holds the rest in a temporary file.
constexpr std::size_t kUndecidedHold = 1 << 16;

std::uint64_t BitOf(unsigned skip, std::uint64_t offset) {
    return 6 * std::uint64_t{skip} + 8 * offset;
}
}  // namespace

Groupings::Lane::Lane(unsigned skip) : decoder(skip), buffer(kSeam + DecodedRoom()) {}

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

std::optional<std::uint64_t> Groupings::Lane::Mark(unsigned skip) const {
    if (run) return BitOf(skip, *run);
    if (header) return BitOf(skip, *header);
    return std::nullopt;
}

Groupings::Groupings(bool layers) : layers_(layers) {
    for (unsigned s = 0; s < kCount; ++s) lanes_[s].emplace(s);
}

void Groupings::Reset(bool layers) {
    watching_ = layers_ && layers;
    for (unsigned s = 0; s < kCount; ++s) {
        Lane& lane = *lanes_[s];
        lane.decoder = base64::Decoder(s);
        lane.kept = lane.fresh = 0;
        lane.decoded = lane.searched = 0;
        lane.header.reset();
        lane.run.reset();
        if (watching_) lane.watch.Reset();
    }
    chosen_.reset();
    from_ = 0;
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
        const bool hadHeader = lane->header.has_value();
        lane->LookForHeader();
        // The bytes before the header may end a run, or follow it as the layer's text.
        if (!watching_ || hadHeader || lane->fresh == 0) continue;
        const std::uint64_t freshStart = lane->decoded - lane->fresh;
        const std::size_t upTo =
            lane->header ? static_cast<std::size_t>(*lane->header > freshStart
                                                        ? *lane->header - freshStart
                                                        : 0)
                         : lane->fresh;
        const auto end = lane->watch.Watch(lane->Fresh(), upTo);
        if (end && !lane->run) lane->run = end;
    }
    Choose(final, put);
}

void Groupings::Update(const std::uint8_t* text, std::size_t n, const ByteSink& put) {
    // The lanes have room for the bytes of a chunk of text at a time.
    while (n > 0) {
        const std::size_t part = n < bufferSizes.chunk ? n : bufferSizes.chunk;
        Step([&](base64::Decoder& d, std::uint8_t* out) { return d.Update(text, part, out); },
             false, put);
        text += part;
        n -= part;
    }
}

std::optional<unsigned> Groupings::UpdateAhead(const std::uint8_t* text, std::size_t n,
                                               const DecodedAhead& ahead, const ByteSink& put) {
    Update(text, ahead.from, put);
    text += ahead.from;
    n -= ahead.from;
    // Decoded from an empty carry by the same kernel, the bytes are the chosen grouping's own
    // when its group begins there.
    base64::Decoder* chosen = chosen_ ? &lanes_[*chosen_]->decoder : nullptr;
    const auto toGroup =
        chosen && chosen->UsedKernel() == ahead.kernel ? chosen->ToGroup() : std::nullopt;
    if (toGroup != 0u) {
        Update(text, n, put);
        return toGroup;
    }
    chosen->Resume(ahead.carry);
    lanes_[*chosen_]->decoded += ahead.count;
    if (ahead.count > 0) put(ahead.bytes, ahead.count);
    NoteChunkTakenAhead();
    return 0;
}

void Groupings::Finish(const ByteSink& put) {
    Step([](base64::Decoder& d, std::uint8_t* out) { return d.Finish(out); }, true, put);
}

void Groupings::Choose(bool final, const ByteSink& put) {
    std::optional<unsigned> best;
    std::uint64_t bestBit = 0;
    for (unsigned s = 0; s < kCount; ++s) {
        const auto mark = lanes_[s]->Mark(s);
        if (mark && (!best || *mark < bestBit)) best = s, bestBit = *mark;
    }
    if (!best) return;
    // The bytes of the best grouping from where they are handed on, held while the choice waits:
    // from its header, or for a layer's text from the last bytes not yet searched for a header.
    const Lane& lane = *lanes_[*best];
    if (best != best_) {
        best_ = best;
        bestBytes_.Clear();
        from_ = lane.run ? lane.ViewStart() : *lane.header;
        const std::size_t from = static_cast<std::size_t>(from_ - lane.ViewStart());
        bestBytes_.Append(lane.View() + from, lane.kept + lane.fresh - from, kUndecidedHold, true);
    } else {
        bestBytes_.Append(lane.Fresh(), lane.fresh, kUndecidedHold, true);
    }
    // A grouping without a mark yet may still show one that comes earlier.
    for (unsigned s = 0; s < kCount && !final; ++s) {
        const Lane& other = *lanes_[s];
        if (!other.Mark(s) && BitOf(s, other.searched) < bestBit) return;
    }
    chosen_ = best;
    watched_ = lane.run ? (lane.header ? std::min(*lane.header, lane.decoded) : lane.decoded) : 0;
    bestBytes_.Take(bestBytes_.Size(), put);
}

}  // namespace b64pdf
