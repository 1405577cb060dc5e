/*
 * Makes a one-way input seekable by copying what is read from it into a temporary file. Read
 * serves bytes from that copy first and then continues with the input; Seek reads on when the
 * target lies ahead. position_ never exceeds keptSize_, so fresh input always joins the end of the
 * copy.
 */
#include <algorithm>

#include "platform/errors.h"
#include "platform/stream.h"

namespace b64pdf {

TSpoolStream::TSpoolStream(std::unique_ptr<TStream> input)
    : input_(std::move(input)), kept_(TFileStream::CreateTemporary()) {}

TSpoolStream::~TSpoolStream() = default;

std::size_t TSpoolStream::ReadInput(std::uint8_t* buffer, std::size_t count) {
    if (inputEnded_ || count == 0) return 0;
    const std::size_t got = input_->Read(buffer, count);
    // The end is remembered, so an input that could deliver more afterwards, such as a terminal,
    // is not asked again.
    if (got < count) inputEnded_ = true;
    // Reads from the copy move its position, so each append goes back to the end.
    kept_->SetPosition(keptSize_);
    kept_->WriteBuffer(buffer, got);
    keptSize_ += static_cast<std::int64_t>(got);
    return got;
}

std::size_t TSpoolStream::Read(void* buffer, std::size_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    if (position_ < keptSize_) {
        const auto fromKept =
            static_cast<std::size_t>(std::min<std::int64_t>(keptSize_ - position_, count));
        kept_->SetPosition(position_);
        done = kept_->Read(p, fromKept);
        if (done < fromKept) throw EReadError("Cannot read the temporary copy of the input");
    }
    // With position_ 100, keptSize_ 300 and count 500, 200 bytes come from the copy and 300 from
    // the input.
    done += ReadInput(p + done, count - done);
    position_ += static_cast<std::int64_t>(done);
    return done;
}

std::int64_t TSpoolStream::SpoolTo(std::int64_t target) {
    std::uint8_t buffer[16 << 10];
    while (keptSize_ < target && !inputEnded_) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(target - keptSize_, static_cast<std::int64_t>(sizeof buffer)));
        ReadInput(buffer, want);
    }
    return keptSize_;
}

std::int64_t TSpoolStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t target = offset;
    if (origin == SeekOrigin::Current) target += position_;
    // Finding the end means reading the whole remaining input into the copy.
    if (origin == SeekOrigin::End) target += SpoolTo(INT64_MAX);
    if (target < 0) throw EStreamError("Invalid stream position");
    // A place past what was read so far is reached by reading on to it.
    position_ = std::min(target, SpoolTo(target));
    return position_;
}

std::size_t TSpoolStream::Write(const void*, std::size_t) {
    throw EWriteError("The input cannot be written");
}

void TSpoolStream::SetSize(std::int64_t) {
    throw EWriteError("The input cannot be written");
}

}  // namespace b64pdf
