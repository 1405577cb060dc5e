/*
 * Writes one document at a time to the stream its target opens, while the document's end is still
 * uncertain. Begin starts a document, Bytes takes its data, Confirm gives a length up to which it
 * may be written, and Complete or CutOff ends it. Bytes that may not be written yet are held in
 * memory or, past the limit after a trailer, dropped and fetched again through replay_. Two
 * counters steer this: received_ is what came in, written_ what went to the writer.
 */
#include "extract/document_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"

namespace b64pdf {

HeldBytes::~HeldBytes() {
    ReleaseBlock(data_);
}

void HeldBytes::Append(const std::uint8_t* bytes, std::size_t count, std::size_t limit) {
    if (size_ + count > capacity_) {
        // Doubles, but never beyond `limit`: with capacity 64, size 60 and 10 more bytes, the new
        // capacity is 128, or `limit` if that is less. The caller must have checked that size_ +
        // count stays within `limit`.
        const std::size_t capacity = std::min(std::max(size_ + count, 2 * capacity_), limit);
        data_ = ResizeBlock(data_, capacity);
        capacity_ = capacity;
    }
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
}

void HeldBytes::DropFront(std::size_t count) {
    std::memmove(data_, data_ + count, size_ - count);
    size_ -= count;
}

void HeldBytes::Release() {
    ReleaseBlock(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

DocumentWriter::DocumentWriter(DocumentTarget& target, Replay replay)
    : target_(target), replay_(std::move(replay)) {}

DocumentWriter::~DocumentWriter() = default;

void DocumentWriter::OfferCheckpoint(const Checkpoint& at) {
    current_ = at;
    // Moves on only while no received byte is unwritten; a later checkpoint could lie past bytes
    // that a replay still has to deliver.
    if (stream_ != nullptr && written_ == received_) restart_ = at;
}

void DocumentWriter::Begin(std::uint64_t header) {
    stream_ = &target_.Open(count_);
    canCutBack_ = stream_->CanCutBack();
    start_ = canCutBack_ ? stream_->Position() : 0;
    header_ = header;
    received_ = written_ = 0;
    trailerSeen_ = false;
    held_.Release();
    spilled_ = false;
    // The chunk that holds the header began at or before it.
    restart_ = current_;
    writer_ = std::make_unique<AsyncWriter>(*stream_);
}

void DocumentWriter::Write(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    if (written_ == 0) {
        // A file that was there keeps its bytes until the document's first byte replaces them.
        if (canCutBack_ && stream_->Size() > start_) stream_->SetSize(start_);
    }
    writer_->Put(bytes, count);
    written_ += count;
}

void DocumentWriter::Hold(const std::uint8_t* bytes, std::size_t count) {
    // Once bytes were dropped, later ones are dropped too: held ones would no longer begin at
    // written_.
    if (spilled_) return;
    const std::size_t limit = trailerSeen_ ? kTailHold : kHeadHold;
    if (held_.Size() + count > limit) {
        if (!trailerSeen_) {
            // A long head into an output that cannot be cut back: written from here on, and a
            // failure if no trailer follows.
            WriteHeld(received_ - count);
            Write(bytes, count);
            return;
        }
        held_.Release();
        spilled_ = true;
        return;
    }
    held_.Append(bytes, count, limit);
}

// Writes the held bytes up to document offset `upTo`.
void DocumentWriter::WriteHeld(std::uint64_t upTo) {
    if (upTo <= written_) return;
    if (!spilled_) {
        // Held bytes begin at document offset written_: with written_ 1000 and upTo 1300, the
        // first 300 go out and the rest move to the front.
        const auto n = static_cast<std::size_t>(upTo - written_);
        Write(held_.Data(), n);
        held_.DropFront(n);
        return;
    }
    replay_(*restart_, header_ + written_, header_ + upTo,
            [this](const std::uint8_t* bytes, std::size_t count) { Write(bytes, count); });
    // After a partial replay the bytes past `upTo` are still in neither memory nor output, so the
    // flag stays.
    if (written_ == received_) spilled_ = false;
}

void DocumentWriter::Bytes(const std::uint8_t* bytes, std::size_t count) {
    received_ += count;
    if (trailerSeen_ || (!canCutBack_ && written_ == 0))
        Hold(bytes, count);
    else
        Write(bytes, count);
}

void DocumentWriter::Confirm(std::uint64_t length) {
    trailerSeen_ = true;
    WriteHeld(length);
}

void DocumentWriter::Release() {
    held_.Release();
    spilled_ = false;
    writer_.reset();
    stream_ = nullptr;
}

void DocumentWriter::Complete() {
    writer_->Flush();
    const std::uint64_t size = written_;
    Release();
    // Bytes held after the last confirmed length were let go by Release and are not in `size`. The
    // count moves on only here, so after CutOff the next document opens under the same number.
    target_.Done(count_++, size);
}

void DocumentWriter::CutOff() {
    writer_->Flush();
    if (written_ > 0) {
        if (!canCutBack_)
            throw ENoDocument("The PDF document breaks off after " + std::to_string(written_) +
                              " bytes, which were written already");
        // Size and position both go back, so that the next document starts where this one did.
        stream_->SetSize(start_);
        stream_->SetPosition(start_);
    }
    Release();
    target_.Drop(count_);
}

}  // namespace b64pdf
