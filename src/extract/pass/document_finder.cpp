#include "extract/pass/document_finder.h"

#include <algorithm>
#include <cstring>

#include "extract/pass/markers.h"

namespace b64pdf {

// Hands on the bytes [passed_, to) of the document; they lie in the tail or in the chunk.
void DocumentFinder::PassUpTo(std::uint64_t to) {
    if (to <= passed_) return;
    if (passed_ < chunkStart_) {
        const std::uint64_t tailStart = chunkStart_ - tailSize_;
        const std::uint64_t upTo = std::min(to, chunkStart_);
        events_.Bytes(tail_ + (passed_ - tailStart), static_cast<std::size_t>(upTo - passed_));
        passed_ = upTo;
    }
    if (to > passed_) {
        events_.Bytes(chunk_ + (passed_ - chunkStart_), static_cast<std::size_t>(to - passed_));
        passed_ = to;
    }
}

// Takes CR LF, LF or CR right after the last trailer into the document, as far as the bytes
// fed so far tell.
void DocumentFinder::SettleLineEnd() {
    while (lineEnd_ != LineEnd::Settled && end_ < fed_) {
        const std::uint8_t b = chunk_[end_ - chunkStart_];
        const bool takes = b == '\n' || (b == '\r' && lineEnd_ == LineEnd::First);
        if (!takes) {
            lineEnd_ = LineEnd::Settled;
            return;
        }
        lineEnd_ = b == '\r' ? LineEnd::AfterCr : LineEnd::Settled;
        PassUpTo(end_ + 1);
        events_.Confirm(++end_ - header_);
    }
}

void DocumentFinder::BeginAt(std::uint64_t at) {
    header_ = end_ = passed_ = at;
    state_ = State::SeekTrailer;
    events_.Begin(at);
}

void DocumentFinder::OnMarker(std::uint64_t at, bool isHeader) {
    switch (state_) {
        case State::SeekHeader:
            if (isHeader) BeginAt(at);
            return;
        case State::SeekTrailer:
        case State::AfterTrailer:
            SettleLineEnd();
            if (isHeader && state_ == State::AfterTrailer) {
                lineEnd_ = LineEnd::Settled;
                events_.Complete();
                state_ = State::Done;
                if (all_) BeginAt(at);
                return;
            }
            if (isHeader) return;  // a header inside the document, before its first trailer
            end_ = at + kMarkerSize;
            PassUpTo(end_);
            events_.Confirm(end_ - header_);
            state_ = State::AfterTrailer;
            lineEnd_ = LineEnd::First;
            SettleLineEnd();
            return;
        case State::Done:
            return;
    }
}

// Looks for markers beginning at bytes[0..starts), each wholly inside bytes[0..count).
void DocumentFinder::ScanMarkers(const std::uint8_t* bytes, std::size_t count, std::uint64_t base,
                                 std::size_t starts) {
    const std::uint8_t* p = bytes;
    const std::uint8_t* const last = bytes + starts;
    while (p < last && state_ != State::Done) {
        p = static_cast<const std::uint8_t*>(
            std::memchr(p, '%', static_cast<std::size_t>(last - p)));
        if (p == nullptr) return;
        const std::size_t at = static_cast<std::size_t>(p - bytes);
        if (at + kMarkerSize <= count) {
            if (std::memcmp(p, kHeader, kMarkerSize) == 0)
                OnMarker(base + at, true);
            else if (std::memcmp(p, kTrailer, kMarkerSize) == 0)
                OnMarker(base + at, false);
        }
        ++p;
    }
}

void DocumentFinder::Feed(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0 || state_ == State::Done) return;
    chunk_ = bytes;
    chunkStart_ = fed_;
    fed_ += count;

    // Markers that begin in the tail and end in this chunk, then those that begin in it.
    std::uint8_t seam[2 * kMarkerSize];
    const std::size_t head = std::min(count, kMarkerSize - 1);
    std::memcpy(seam, tail_, tailSize_);
    std::memcpy(seam + tailSize_, bytes, head);
    ScanMarkers(seam, tailSize_ + head, chunkStart_ - tailSize_, tailSize_);
    ScanMarkers(bytes, count, chunkStart_, count);

    if (state_ == State::SeekTrailer || state_ == State::AfterTrailer) {
        SettleLineEnd();
        PassUpTo(fed_);
    }

    // Keep the last four bytes for the next seam.
    std::uint8_t joined[2 * kMarkerSize];
    std::memcpy(joined, tail_, tailSize_);
    std::memcpy(joined + tailSize_, bytes + count - head, head);
    const std::size_t total = tailSize_ + head;
    tailSize_ = std::min(total, kMarkerSize - 1);
    std::memcpy(tail_, joined + total - tailSize_, tailSize_);
}

void DocumentFinder::EndStretch(bool open) {
    if (state_ == State::SeekTrailer || (state_ == State::AfterTrailer && open)) events_.CutOff();
    if (state_ == State::AfterTrailer && !open) events_.Complete();
    state_ = State::SeekHeader;
    lineEnd_ = LineEnd::Settled;
    header_ = end_ = passed_ = fed_ = chunkStart_ = 0;
    tailSize_ = 0;
}

}  // namespace b64pdf
