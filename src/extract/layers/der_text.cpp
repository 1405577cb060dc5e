#include "extract/layers/der_text.h"

namespace b64pdf {

namespace {
constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kConstructed = 0x20;
}  // namespace

void DerText::Feed(const std::uint8_t* bytes, std::size_t n, const TextPut& put) {
    std::size_t i = 0;
    while (i < n) {
        if (state_ == State::Plain) {
            put(bytes + i, n - i);
            at_ += n - i;
            return;
        }
        if (state_ == State::Content) {
            const std::size_t take = left_ < n - i ? static_cast<std::size_t>(left_) : n - i;
            if (copy_) put(bytes + i, take);
            i += take;
            at_ += take;
            left_ -= take;
            if (left_ == 0) EndContent(put);
            continue;
        }
        ++at_;
        Byte(bytes[i++], put);
    }
}

// Gives the structure up at byte `b`: it and what follows are plain bytes.
void DerText::GiveUp(std::uint8_t b, const TextPut& put) {
    if (at_ > 1) put(&kBreak, 1);
    state_ = State::Plain;
    put(&b, 1);
}

void DerText::GiveUp(const TextPut& put) {
    put(&kBreak, 1);
    state_ = State::Plain;
}

void DerText::Byte(std::uint8_t b, const TextPut& put) {
    switch (state_) {
        case State::Start:
            if (b != kSequence) return GiveUp(b, put);
            tag_ = b;
            state_ = State::Length;
            return;
        case State::Tag:
            tag_ = b;
            state_ = (b & 0x1F) == 0x1F ? State::TagMore : State::Length;
            return;
        case State::TagMore:
            if ((b & 0x80) == 0) state_ = State::Length;
            return;
        case State::Length:
            if (tag_ == 0) {  // end-of-contents
                if (b != 0 || depth_ == 0 || frames_[depth_ - 1].end != 0) return GiveUp(b, put);
                Close(put);
                state_ = State::Tag;
                return AfterElement(put);
            }
            // A structure that holds text is long: its own length takes more than one byte.
            if (at_ == 2 && (b < 0x80 || b > 0x84)) {
                state_ = State::Plain;
                const std::uint8_t both[2] = {kSequence, b};
                return put(both, 2);
            }
            if (b == 0x80) {
                if ((tag_ & kConstructed) == 0) return GiveUp(b, put);
                return Header(true, 0, put);
            }
            if (b < 0x80) return Header(false, b, put);
            if (b > 0x88) return GiveUp(b, put);
            lengthBytes_ = b & 0x7F;
            length_ = 0;
            state_ = State::LengthMore;
            return;
        case State::LengthMore:
            length_ = length_ << 8 | b;
            if (--lengthBytes_ == 0) Header(false, length_, put);
            return;
        case State::Content:
        case State::Plain:
            return;
    }
}

// The element's header is read: its content follows.
void DerText::Header(bool indefinite, std::uint64_t length, const TextPut& put) {
    // A definite element must fit in a definite one that holds it (compared without adding: a
    // length of eight bytes would wrap around); an indefinite one may stand in it (BER).
    const std::uint64_t end = depth_ > 0 ? frames_[depth_ - 1].end : 0;
    if (end != 0 && !indefinite && (at_ > end || length > end - at_)) return GiveUp(put);
    if ((tag_ & kConstructed) != 0) {
        if (depth_ == kMaxDepth) return GiveUp(put);
        const bool octets = tag_ == (kOctetString | kConstructed);
        if (octets && !InOctets()) put(&kBreak, 1);
        frames_[depth_++] = {indefinite ? 0 : at_ + length, octets};
        state_ = State::Tag;
        return AfterElement(put);
    }
    copy_ = tag_ == kOctetString;
    if (copy_ && !InOctets()) put(&kBreak, 1);
    left_ = length;
    state_ = State::Content;
    if (left_ == 0) EndContent(put);
}

void DerText::EndContent(const TextPut& put) {
    if (copy_ && !InOctets()) put(&kBreak, 1);
    copy_ = false;
    state_ = State::Tag;
    AfterElement(put);
}

// Closes the definite frames that end here; once the outermost one is closed, what follows is
// plain.
void DerText::AfterElement(const TextPut& put) {
    while (depth_ > 0 && frames_[depth_ - 1].end != 0 && at_ >= frames_[depth_ - 1].end)
        Close(put);
    if (depth_ == 0) state_ = State::Plain;
}

void DerText::Close(const TextPut& put) {
    const bool octets = frames_[--depth_].octets;
    if (octets && !InOctets()) put(&kBreak, 1);
}

}  // namespace b64pdf
