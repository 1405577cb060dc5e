/*
 * Keeps the tail of a text that arrives in chunks and finds there the name for a document that
 * begins at a given offset. Show takes a chunk, NameBefore can then ask about places in it, and
 * Keep moves its end into held_ before the next Show. Two counts run side by side: text offsets,
 * which callers pass, and name offsets, which count the bytes of the UTF-8 name text; anchors_
 * leads from the first to the second. Mail headers are read forward through mail_, while
 * SenderName weighs their name against those found in the window.
 */
#include "extract/names/recent_text.h"

#include <algorithm>

#include "extract/names/name_text.h"
#include "extract/names/sender_name.h"
#include "extract/pass/sizes.h"

namespace b64pdf {

namespace {

bool IsHighSurrogate(std::uint16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

bool IsLowSurrogate(std::uint16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

}  // namespace

// anchors_ starts with one entry and never becomes empty, which NameOffset relies on when it takes
// the front.
RecentText::RecentText(TextSource* source) : source_(source), anchors_{{0, 0}} {
    if (source_) source_->NoteWideUnits();
}

const std::vector<WideUnit>& RecentText::WideUnits() const {
    static const std::vector<WideUnit> kNone;
    return source_ ? source_->WideUnits() : kNone;
}

void RecentText::Show(const std::uint8_t* chunk, std::size_t n, std::int64_t raw) {
    // A reading that starts over (the source read once more) starts with nothing held.
    if (raw != textEnd_) {
        held_.clear();
        heldEnd_ = 0;
        textEnd_ = raw;
        // Name offsets restart at 0 while text offsets go on from raw: after a start at 500, text
        // offset 510 is name offset 10.
        anchors_ = {{raw, 0}};
        high_.reset();
        mail_ = names::MailNames();
    }
    chunkText_ = n;
    // A high surrogate left from the chunk before forces a conversion even here, since its "_"
    // must still be written.
    if (WideUnits().empty() && !high_) {
        chunk_ = reinterpret_cast<const char*>(chunk);
        chunkSize_ = n;
        return;
    }
    Convert(chunk, n, raw);
    chunk_ = converted_.data();
    chunkSize_ = converted_.size();
}

// The chunk's name text: its ASCII bytes as they are, and in place of each foreign byte the
// character that the source holds there.
void RecentText::Convert(const std::uint8_t* chunk, std::size_t n, std::int64_t raw) {
    converted_.clear();
    std::size_t from = 0;
    const auto copy = [&](std::size_t to) {
        if (to <= from) return;
        EndHigh();
        converted_.append(reinterpret_cast<const char*>(chunk) + from, to - from);
    };
    // Each unit's place must lie inside this chunk and in rising order, as k indexes the chunk's
    // bytes.
    for (const WideUnit& w : WideUnits()) {
        const auto k = static_cast<std::size_t>(w.at - raw);
        copy(k);
        AppendUnit(w.unit, w.at);
        from = k + 1;
    }
    copy(n);
}

void RecentText::AppendUnit(std::uint16_t unit, std::int64_t at) {
    // Only a low surrogate at the very next text offset makes a pair: D83D then DE00 gives 0x10000
    // + 0xF400 + 0x200 = 0x1F600.
    if (IsLowSurrogate(unit) && high_ && high_->first + 1 == at) {
        names::AppendUtf8(converted_,
                          0x10000 + (static_cast<std::uint32_t>(high_->second - 0xD800) << 10) +
                              (unit - 0xDC00u));
        high_.reset();
    } else {
        EndHigh();
        if (IsHighSurrogate(unit)) {
            // Its low surrogate may come with the next chunk.
            high_.emplace(at, unit);
            return;
        }
        names::AppendUtf8(converted_, unit);
    }
    // One text byte became one or more name bytes, so the counts part after it: "é" at text offset
    // 5, name offset 5, adds the anchor (6, 7).
    anchors_.emplace_back(at + 1, heldEnd_ + converted_.size());
}

// A high surrogate that no low one follows is "_", as any unpaired one.
void RecentText::EndHigh() {
    if (!high_) return;
    converted_ += '_';
    anchors_.emplace_back(high_->first + 1, heldEnd_ + converted_.size());
    high_.reset();
}

void RecentText::Keep() {
    const std::uint64_t chunkEnd = heldEnd_ + chunkSize_;
    // The text that leaves is read for its mail headers first.
    const std::size_t window = bufferSizes.nameWindow;
    // This must come before the erase below, because mail_ has to see the bytes that are about to
    // be dropped.
    ReadMailTo(chunkEnd - std::min<std::uint64_t>(chunkEnd - HeldStart(), window));
    const std::size_t take = std::min(chunkSize_, window);
    // With a window of 10, 8 bytes held and a chunk of 6, take is 6 and keep is 4, so the 4 oldest
    // bytes go.
    const std::size_t keep = std::min(held_.size(), window - take);
    held_.erase(0, held_.size() - keep);
    held_.append(chunk_ + chunkSize_ - take, take);
    heldEnd_ = chunkEnd;
    textEnd_ += static_cast<std::int64_t>(chunkText_);
    chunk_ = nullptr;
    chunkSize_ = 0;
    chunkText_ = 0;
    // Of the places before the text held, only the last one is still needed.
    const auto before = std::partition_point(
        anchors_.begin(), anchors_.end(),
        [start = HeldStart()](const auto& anchor) { return anchor.second <= start; });
    // That last one stays because offsets up to the next anchor are counted from it.
    if (before - anchors_.begin() > 1) anchors_.erase(anchors_.begin(), before - 1);
}

std::uint64_t RecentText::NameOffset(std::int64_t at) const {
    auto it = std::upper_bound(anchors_.begin(), anchors_.end(), at,
                               [](std::int64_t a, const auto& anchor) { return a < anchor.first; });
    if (it == anchors_.begin()) return anchors_.front().second;
    --it;
    // Past an anchor both counts advance alike: with (6, 7), text offset 8 is name offset 9.
    return it->second + static_cast<std::uint64_t>(at - it->first);
}

std::string RecentText::NameText(std::uint64_t begin, std::uint64_t end) const {
    std::string text;
    text.reserve(static_cast<std::size_t>(end - begin));
    // From the bytes held, then from the chunk.
    if (begin < heldEnd_) {
        const std::uint64_t stop = std::min(end, heldEnd_);
        text.append(held_, static_cast<std::size_t>(begin - HeldStart()),
                    static_cast<std::size_t>(stop - begin));
        begin = stop;
    }
    if (begin < end)
        text.append(chunk_ + static_cast<std::size_t>(begin - heldEnd_),
                    static_cast<std::size_t>(end - begin));
    return text;
}

void RecentText::ReadMailTo(std::uint64_t end) {
    // Does nothing when mail_ has already passed `end`; otherwise it goes on from its position,
    // first in held_ and then in the chunk.
    std::uint64_t from = mail_.Position();
    if (from < end && from < heldEnd_) {
        const std::uint64_t stop = std::min(end, heldEnd_);
        mail_.Read(std::string_view(held_).substr(static_cast<std::size_t>(from - HeldStart()),
                                                  static_cast<std::size_t>(stop - from)));
        from = stop;
    }
    if (from < end)
        mail_.Read(std::string_view(chunk_ + static_cast<std::size_t>(from - heldEnd_),
                                    static_cast<std::size_t>(end - from)));
}

std::string RecentText::NameBefore(std::int64_t end, std::int64_t from) {
    const std::uint64_t heldStart = HeldStart();
    const std::uint64_t at = std::clamp(NameOffset(end), heldStart, heldEnd_ + chunkSize_);
    const std::uint64_t window = std::min<std::uint64_t>(at, bufferSizes.nameWindow);
    // The outer min keeps begin from passing at, so a `from` beyond the end gives an empty text
    // instead of a negative length.
    const std::uint64_t begin = std::min(at, std::max({heldStart, at - window, NameOffset(from)}));
    const std::string before = NameText(begin, at);
    std::optional<names::Found> mail;
    // mail_ cannot go back, so its name serves only a document at or after its position.
    if (at >= mail_.Position()) {
        ReadMailTo(at);
        mail = mail_.Name();
    } else if ((mail = names::MimeName(before))) {
        // Another reading's document further on was named first: the headers in the text held.
        mail->at += begin;
    }
    return SenderName(std::move(mail), before, begin);
}

}  // namespace b64pdf
