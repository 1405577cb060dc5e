/*
 * Finds one document in a byte stream that arrives in pieces, from its header to the next header
 * that follows a trailer, and hands its bytes to a sink as they come. Feed scans the seam with the
 * previous piece, then the piece itself, and OnMarker moves the state on. Offsets count from the
 * first byte fed, so pieces must come in order without gaps.
 */
#include "extract/scanner.h"

#include <algorithm>
#include <cstring>

#include "extract/locate.h"

namespace b64pdf {

void DocumentScanner::OnMarker(std::uint64_t at, bool isHeader) {
    switch (state_) {
        case State::SeekHeader:
            if (!isHeader) return;
            header_ = at;
            passed_ = at;
            state_ = State::SeekTrailer;
            return;
        case State::SeekTrailer:
            // A second header before any trailer is taken as content of the document.
            if (isHeader) return;
            end_ = at + kMarkerSize;
            state_ = State::AfterTrailer;
            return;
        case State::AfterTrailer:
            if (isHeader) {
                limit_ = at;
                state_ = State::Complete;
            } else {
                // A document may hold several trailers, so end_ moves to just past the latest one.
                end_ = at + kMarkerSize;
            }
            return;
        case State::Complete:
            return;
    }
}

// Looks for markers beginning at bytes[0..starts), each wholly inside bytes[0..count).
void DocumentScanner::Scan(const std::uint8_t* bytes, std::size_t count, std::uint64_t base,
                           std::size_t starts) {
    const std::uint8_t* p = bytes;
    const std::uint8_t* const last = bytes + starts;
    while (p < last && state_ != State::Complete) {
        p = static_cast<const std::uint8_t*>(
            std::memchr(p, '%', static_cast<std::size_t>(last - p)));
        if (p == nullptr) return;
        const std::size_t at = static_cast<std::size_t>(p - bytes);
        // A marker cut off by the end of the bytes is passed over here; its start stays in the
        // tail and is matched in the next seam.
        if (at + kMarkerSize <= count) {
            if (std::memcmp(p, kHeader, kMarkerSize) == 0)
                OnMarker(base + at, true);
            else if (std::memcmp(p, kTrailer, kMarkerSize) == 0)
                OnMarker(base + at, false);
        }
        ++p;
    }
}

void DocumentScanner::Feed(const std::uint8_t* bytes, std::size_t count, ByteSink* sink) {
    if (count == 0 || state_ == State::Complete) return;
    const std::uint64_t chunkStart = fed_;
    const std::uint64_t tailStart = chunkStart - tailSize_;

    // Markers that begin in the tail and end in this chunk.
    std::uint8_t seam[2 * kMarkerSize];
    const std::size_t head = std::min(count, kMarkerSize - 1);
    std::memcpy(seam, tail_, tailSize_);
    std::memcpy(seam + tailSize_, bytes, head);
    // Only starts within the tail count, so a marker that begins in the chunk is not reported
    // twice. The tail is shorter than a marker and so cannot hold a whole one already seen.
    Scan(seam, tailSize_ + head, tailStart, tailSize_);
    // Markers that begin in this chunk.
    Scan(bytes, count, chunkStart, count);

    fed_ += count;
    // Once the next header is found, limit_ keeps its bytes and all after them from the sink.
    const std::uint64_t to = std::min(fed_, limit_);
    if (state_ != State::SeekHeader && to > passed_) {
        // With the header at 98 and a chunk of 50 bytes starting at 100, two bytes come from the
        // tail, then all 50 from the chunk. Without a sink passed_ still advances.
        if (sink != nullptr) {
            // Bytes of a header that began in the tail were held back: hand them on first.
            if (passed_ < chunkStart)
                sink->Put(tail_ + (passed_ - tailStart),
                          static_cast<std::size_t>(chunkStart - passed_));
            const std::uint64_t inChunk = std::max(passed_, chunkStart);
            sink->Put(bytes + (inChunk - chunkStart), static_cast<std::size_t>(to - inChunk));
        }
        passed_ = to;
    }

    // Keep the last four bytes for the next seam.
    std::uint8_t joined[2 * kMarkerSize];
    std::memcpy(joined, tail_, tailSize_);
    const std::size_t fromChunk = std::min(count, kMarkerSize - 1);
    std::memcpy(joined + tailSize_, bytes + count - fromChunk, fromChunk);
    const std::size_t total = tailSize_ + fromChunk;
    // Short chunks add up: a tail of 3 bytes and a chunk of 2 join to 5, of which the last 4 stay,
    // so a marker spread over several chunks is still found.
    tailSize_ = std::min(total, kMarkerSize - 1);
    std::memcpy(tail_, joined + total - tailSize_, tailSize_);
}

}  // namespace b64pdf
