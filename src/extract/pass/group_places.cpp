/*
 * Maps decoded byte offsets back to source offsets by counting characters in groups of four,
 * without decoding them. Walk and Finish close groups through Complete, which advances the decoded
 * total and answers waiting questions; Ask looks among recent groups or queues the question.
 */
#include "extract/pass/group_places.h"

#include "EncdDecd/group.h"

namespace b64pdf {

void GroupPlaces::Complete(std::uint64_t yield) {
    const Group g{decoded_, yield, groupRaw_};
    decoded_ += yield;
    recent_[recentCount_++ % recent_.size()] = g;
    while (!open_.empty() && open_.front().offset < decoded_) {
        *open_.front().answer = g.raw;
        open_.pop_front();
    }
    inGroup_ = 0;
    yield_ = 1;
}

void GroupPlaces::Walk(const std::uint8_t* text, std::size_t n, std::int64_t raw) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = text[i];
        if (base64::kValue[c] == base64::kForeign) continue;
        if (skip_ > 0) {
            --skip_;
            continue;
        }
        if (inGroup_ == 0) groupRaw_ = raw + static_cast<std::int64_t>(i);
        // The first two characters give one byte, each later one except "=" another: "QUI=" yields
        // 2.
        if (inGroup_ >= 2 && c != base64::kPad) ++yield_;
        if (++inGroup_ == 4) Complete(yield_);
    }
}

void GroupPlaces::Finish() {
    // A short last group decodes as if completed with "=": one character yields nothing.
    if (inGroup_ >= 2) Complete(yield_);
    inGroup_ = 0;
    yield_ = 1;
}

void GroupPlaces::Ask(std::uint64_t offset, std::int64_t* answer) {
    if (offset >= decoded_) {
        // `answer` must stay valid until Complete writes through it.
        open_.push_back({offset, answer});
        return;
    }
    const std::size_t kept = recentCount_ < recent_.size() ? recentCount_ : recent_.size();
    for (std::size_t k = 1; k <= kept; ++k) {
        const Group& g = recent_[(recentCount_ - k) % recent_.size()];
        // Groups adjoin, so going backwards the first that starts at or before `offset` holds it.
        if (offset >= g.first) {
            *answer = g.raw;
            return;
        }
    }
    *answer = groupRaw_;
}

}  // namespace b64pdf
