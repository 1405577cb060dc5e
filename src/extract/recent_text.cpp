/*
 * Keeps a sliding window of text across chunks, so that the bytes before an offset can be fetched
 * even when they straddle two chunks. For each chunk the order is Show, then Before as needed,
 * then Keep while the caller's buffer is still intact.
 */
#include "extract/recent_text.h"

#include <algorithm>

#include "extract/sizes.h"

namespace b64pdf {

void RecentText::Show(const std::uint8_t* chunk, std::size_t n, std::int64_t raw) {
    // A reading that starts over (the source read once more) starts with nothing held.
    if (raw != heldEnd_) held_.clear();
    heldEnd_ = raw;
    chunk_ = chunk;
    chunkSize_ = n;
}

void RecentText::Keep() {
    const std::size_t take = std::min(chunkSize_, kNameWindow);
    // With a window of 100 bytes, 80 held and a chunk of 30, take is 30 and keep is 70: the oldest
    // 10 go.
    const std::size_t keep = std::min(held_.size(), kNameWindow - take);
    held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(keep));
    held_.insert(held_.end(), chunk_ + chunkSize_ - take, chunk_ + chunkSize_);
    heldEnd_ += static_cast<std::int64_t>(chunkSize_);
    chunk_ = nullptr;
    chunkSize_ = 0;
}

std::string RecentText::Before(std::int64_t end) const {
    const std::int64_t heldStart = heldEnd_ - static_cast<std::int64_t>(held_.size());
    const std::int64_t chunkEnd = heldEnd_ + static_cast<std::int64_t>(chunkSize_);
    end = std::clamp(end, heldStart, chunkEnd);
    const std::int64_t begin = std::max(heldStart, end - static_cast<std::int64_t>(kNameWindow));
    std::string text;
    text.reserve(static_cast<std::size_t>(end - begin));
    // From the bytes held, then from the chunk.
    const auto heldFrom = static_cast<std::size_t>(begin - heldStart);
    // With text 100 to 200 held, a chunk of 50 and the same window, Before(220) takes 120 to 200
    // from held_ and 20 bytes from the chunk. A part that the range misses has from >= to and is
    // skipped.
    const auto heldTo = static_cast<std::size_t>(std::min(end, heldEnd_) - heldStart);
    if (heldFrom < heldTo)
        text.append(reinterpret_cast<const char*>(held_.data()) + heldFrom, heldTo - heldFrom);
    const auto chunkFrom = static_cast<std::size_t>(std::max(begin, heldEnd_) - heldEnd_);
    const auto chunkTo = static_cast<std::size_t>(std::max(end, heldEnd_) - heldEnd_);
    if (chunkFrom < chunkTo)
        text.append(reinterpret_cast<const char*>(chunk_) + chunkFrom, chunkTo - chunkFrom);
    return text;
}

}  // namespace b64pdf
