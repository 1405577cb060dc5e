#include "extract/pass/document_writer.h"

#include <string>

#include "extract/pass/sizes.h"
#include "platform/cores.h"
#include "platform/errors.h"

namespace b64pdf {

void DocumentWriter::Begin(std::uint64_t) {
    received_ = confirmed_ = written_ = 0;
    trailerSeen_ = false;
    held_.Clear();
    if (counting_) return;
    stream_ = &target_.Open(count_);
    canCutBack_ = stream_->CanCutBack();
    start_ = canCutBack_ ? stream_->Position() : 0;
    // A writing thread where a core is free for it, or where the output may make the writer
    // wait for the program that reads it: the thread then takes those waits off the reading.
    const bool ownThread = UsableCores() > readers_ || stream_->WaitsForReader();
    writer_ = std::make_unique<AsyncWriter>(*stream_, ownThread);
}

void DocumentWriter::Write(const std::uint8_t* bytes, std::size_t count) {
    writer_->Put(bytes, count);
    written_ += count;
}

void DocumentWriter::WriteHeld(std::uint64_t upTo) {
    if (upTo <= written_) return;
    held_.Take(upTo - written_, [this](const std::uint8_t* b, std::size_t n) { Write(b, n); });
}

bool DocumentWriter::HoldsHead(std::size_t more) const {
    return !canCutBack_ && !trailerSeen_ && written_ == 0 &&
           held_.Size() + more <= bufferSizes.headHold;
}

void DocumentWriter::Bytes(const std::uint8_t* bytes, std::size_t count) {
    received_ += count;
    if (counting_) return;
    if (trailerSeen_) {
        held_.Append(bytes, count, bufferSizes.tailHold, true);
        return;
    }
    if (canCutBack_ || written_ > 0) {
        Write(bytes, count);
        return;
    }
    // The head of a document for an output that cannot be cut back: in memory while it fits,
    // else written from here on, and a failure if no trailer follows.
    if (held_.Append(bytes, count, bufferSizes.headHold, false)) return;
    WriteHeld(received_ - count);
    Write(bytes, count);
}

void DocumentWriter::Confirm(std::uint64_t length) {
    trailerSeen_ = true;
    confirmed_ = length;
    if (counting_) {
        written_ = length;
        return;
    }
    WriteHeld(length);
}

void DocumentWriter::Release() {
    held_.Release();
    writer_.reset();
    stream_ = nullptr;
}

void DocumentWriter::Complete() {
    if (writer_) writer_->Flush();
    // What the finder found and what reached the stream must agree to the byte.
    if (written_ != confirmed_)
        throw EWriteError("The PDF document came out with " + std::to_string(written_) +
                          " of its " + std::to_string(confirmed_) + " bytes");
    Release();
    lastSize_ = confirmed_;
    target_.Done(count_++, confirmed_);
}

void DocumentWriter::CutOff() {
    if (writer_) writer_->Flush();
    if (!counting_ && written_ > 0) {
        if (!canCutBack_)
            throw ENoDocument("The PDF document breaks off after " + std::to_string(written_) +
                              " bytes, which were written already");
        stream_->SetSize(start_);
        stream_->SetPosition(start_);
    }
    Release();
    target_.Drop(count_);
}

}  // namespace b64pdf
