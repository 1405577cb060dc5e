/*
 * Reads a range of the source chunk by chunk, lets TextReader cut it into stretches (or takes it
 * whole), and hands the listener either the Base64 text or its decoded bytes. The reader calls
 * back into Text and Break, which keep the open stretch, the decoder and the decoded count in one
 * Checkpoint. Every step returns false once the listener has set its stop flag, and Run then
 * returns without ending the open stretch.
 */
#include "extract/source_pass.h"

#include <algorithm>
#include <cstring>

#include "extract/chunk.h"

namespace b64pdf {

namespace {

// A pass over a short range needs no more than the range.
std::size_t ChunkFor(std::int64_t from, std::int64_t to) {
    // A range from 100 to 150 gets 50 bytes. An empty range gives 0, which the constructor raises
    // to a block of one byte; Run then leaves at want == 0.
    return to < 0 ? kChunk : static_cast<std::size_t>(std::min<std::int64_t>(to - from, kChunk));
}

}  // namespace

SourcePass::SourcePass(TStream& source, std::int64_t from, std::int64_t to, ReadMode mode,
                       unsigned skip, bool decode)
    : source_(source),
      to_(to),
      mode_(mode),
      skip_(skip),
      decode_(decode),
      at_{from, {}, base64::Decoder(skip), false, 0},
      in_(std::max<std::size_t>(ChunkFor(from, to), 1)),
      out_(base64::Decoder::OutputBound(in_.Size())) {}

SourcePass::SourcePass(TStream& source, const Checkpoint& at, std::int64_t to, ReadMode mode)
    : source_(source),
      to_(to),
      mode_(mode),
      skip_(0),
      decode_(true),
      at_(at),
      reader_(at.text),
      in_(kChunk),
      out_(base64::Decoder::OutputBound(kChunk)) {}

// With n == 0 the listener hears nothing, yet its stop flag still counts: it may have been set by
// an earlier call.
bool SourcePass::Deliver(std::size_t n) {
    if (n == 0) return !listener_->stop;
    at_.decoded += n;
    listener_->OnDecoded(out_.Data(), n);
    return !listener_->stop;
}

bool SourcePass::Text(const std::uint8_t* text, std::size_t n, std::int64_t raw) {
    if (!at_.inStretch) {
        at_.inStretch = true;
        listener_->OnStretchStart(raw);
        if (listener_->stop) return false;
    }
    if (!decode_) {
        listener_->OnText(text, n, raw);
        return !listener_->stop;
    }
    // A chunk's text can come in many pieces; each fits the output block, which holds the
    // decoded bytes of a whole chunk.
    return Deliver(at_.decoder.Update(text, n, out_.Data()));
}

// Does nothing between stretches, so repeated breaks report one end. The decoder's last bytes go
// out before the count and the decoder are reset, because they still belong to the ending stretch.
bool SourcePass::Break(std::int64_t raw) {
    if (!at_.inStretch) return true;
    if (decode_ && !Deliver(at_.decoder.Finish(out_.Data()))) return false;
    at_.inStretch = false;
    at_.decoded = 0;
    at_.decoder = base64::Decoder(skip_);
    listener_->OnStretchEnd(raw);
    return !listener_->stop;
}

void SourcePass::UseWindow(const std::uint8_t* bytes, std::int64_t raw, std::size_t n) {
    window_ = bytes;
    windowRaw_ = raw;
    windowSize_ = n;
}

// The window serves a read only when it holds all of it: one of 500 bytes at 1000 serves 300 bytes
// at 1200, but not 301. Its bytes have the alphabet swapped already, so only bytes read from the
// source are swapped here.
std::size_t SourcePass::ReadAt(std::int64_t raw, std::size_t want) {
    if (window_ != nullptr && raw >= windowRaw_ &&
        raw + static_cast<std::int64_t>(want) <=
            windowRaw_ + static_cast<std::int64_t>(windowSize_)) {
        std::memcpy(in_.Data(), window_ + (raw - windowRaw_), want);
        return want;
    }
    // Other passes may have moved the source in between.
    source_.SetPosition(raw);
    const std::size_t got = source_.Read(in_.Data(), want);
    if (mode_.urlSafe) SwapUrlSafeAlphabet(in_.Data(), got);
    return got;
}

void SourcePass::Run(PassListener& listener) {
    listener_ = &listener;
    for (;;) {
        // The reader's state joins the checkpoint before any byte of the chunk is read, so that it
        // matches at_.raw. The listener gets a reference to at_, which changes as the pass goes
        // on: keeping a checkpoint means copying it.
        at_.text = reader_.Saved();
        listener.OnChunk(at_);
        if (listener.stop) return;
        std::size_t want = in_.Size();
        if (to_ >= 0) want = static_cast<std::size_t>(std::min<std::int64_t>(to_ - at_.raw, want));
        if (want == 0) break;
        const std::int64_t raw = at_.raw;
        const std::size_t got = ReadAt(raw, want);
        if (got == 0) break;
        chunkRaw_ = raw;
        chunkSize_ = got;
        at_.raw += static_cast<std::int64_t>(got);
        const bool goOn = mode_.stretches ? reader_.Read(in_.Data(), got, raw, *this)
                                          : Text(in_.Data(), got, raw);
        if (!goOn) return;
    }
    // The reader finishes before the last Break, as it can still call Text and Break on this pass.
    if (mode_.stretches && !reader_.Finish(at_.raw, *this)) return;
    Break(at_.raw);
}

}  // namespace b64pdf
