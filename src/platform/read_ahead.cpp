/*
 * Passes blocks from a reader thread to the caller through a ring. Run fills slots and raises
 * filled_; ReadSpan hands out bytes of the oldest filled slot and raises taken_ once it is used
 * up. The mutex guards the two counters and stop_, while a block's contents belong to one side at
 * a time. Moving outside the current block, writing or resizing first goes through Halt, which
 * joins the thread; the next read starts a new one.
 */
#include "platform/read_ahead.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/cores.h"
#include "platform/errors.h"

namespace b64pdf {

TReadAheadStream::TReadAheadStream(std::unique_ptr<TStream> stream, std::size_t block,
                                   std::size_t depth)
    : stream_(std::move(stream)), blockSize_(block), ring_(std::max<std::size_t>(depth, 2)) {
    for (Block& b : ring_) b.bytes = std::make_unique<MemoryBlock>(blockSize_);
    base_ = stream_->Position();
}

TReadAheadStream::~TReadAheadStream() {
    StopReader();
}

void TReadAheadStream::StopReader() {
    // A thread that ended by itself after the last block is still joinable and must be joined too.
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
    stop_ = false;
}

void TReadAheadStream::Run() {
    const std::uint64_t depth = ring_.size();
    std::unique_lock lock(mutex_);
    for (;;) {
        // A full ring waits until half of it is free: one wake-up for several blocks.
        if (filled_ - taken_ == depth)
            changed_.wait(lock, [&] { return stop_ || filled_ - taken_ <= depth / 2; });
        if (stop_) return;
        Block& b = ring_[filled_ % depth];
        // The slot is not counted in filled_ yet, so the caller cannot see it and the slow read
        // needs no lock.
        lock.unlock();
        b.size = 0;
        b.failure = nullptr;
        try {
            b.size = stream_->Read(b.bytes->Data(), blockSize_);
            // A short read means the end of the data, by the contract of TStream::Read.
            b.last = b.size < blockSize_;
        } catch (...) {
            b.failure = std::current_exception();
            b.last = true;
        }
        lock.lock();
        ++filled_;
        changed_.notify_all();
        if (b.last) return;
    }
}

TReadAheadStream::Block* TReadAheadStream::Current() {
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            throw EOutOfMemory();
        }
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return filled_ > taken_; });
    // The slot stays valid after the lock is released: the reader cannot reuse it until taken_
    // moves on.
    return &ring_[taken_ % ring_.size()];
}

// Gives a pointer into the ring instead of copying, valid until the next call that reads or moves
// the stream. A span never crosses a block: with 100 bytes left in the block and 300 asked for,
// got is 100.
const std::uint8_t* TReadAheadStream::ReadSpan(std::uint8_t*, std::size_t count,
                                               std::size_t& got) {
    got = 0;
    while (!ended_ && count > 0) {
        const Block& b = *Current();
        if (used_ < b.size) {
            got = std::min(count, b.size - used_);
            const std::uint8_t* bytes = b.bytes->Data() + used_;
            used_ += got;
            return bytes;
        }
        // taken_ stays put, so reading again raises the same failure until a seek drops the block.
        if (b.failure) std::rethrow_exception(b.failure);
        if (b.last) {
            ended_ = true;
            break;
        }
        // The block is used up: the reader may fill it again.
        std::lock_guard lock(mutex_);
        // b is still read under the lock, because the reader may overwrite the slot once it sees
        // the new taken_.
        ++taken_;
        base_ += static_cast<std::int64_t>(b.size);
        used_ = 0;
        // While the reader sleeps, taken_ grows by one at a time, so the difference cannot skip
        // this value.
        if (filled_ - taken_ == ring_.size() / 2) changed_.notify_all();
    }
    return nullptr;
}

std::size_t TReadAheadStream::Read(void* buffer, std::size_t count) {
    auto* to = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        std::size_t got = 0;
        const std::uint8_t* bytes = ReadSpan(nullptr, count - done, got);
        if (got == 0) break;
        std::memcpy(to + done, bytes, got);
        done += got;
    }
    return done;
}

void TReadAheadStream::Halt() {
    StopReader();
    taken_ = filled_ = 0;
    // The reader has left the stream further on than the caller has come, so it is set back to
    // base_ + used_.
    base_ = stream_->Seek(base_ + static_cast<std::int64_t>(used_), SeekOrigin::Begin);
    used_ = 0;
    ended_ = false;
}

std::int64_t TReadAheadStream::Seek(std::int64_t offset, SeekOrigin origin) {
    const std::int64_t at = base_ + static_cast<std::int64_t>(used_);
    if (origin != SeekOrigin::End) {
        const std::int64_t target = origin == SeekOrigin::Begin ? offset : at + offset;
        // A place in the block being read (the start of a file looked at first, say) keeps
        // what was read ahead.
        if (target == at) return at;
        if (target >= base_ && thread_.joinable()) {
            std::lock_guard lock(mutex_);
            if (filled_ > taken_ &&
                target - base_ <= static_cast<std::int64_t>(ring_[taken_ % ring_.size()].size)) {
                used_ = static_cast<std::size_t>(target - base_);
                ended_ = false;
                return target;
            }
        }
    }
    // Halting first puts the stream at the caller's position, from which a Current offset must
    // count.
    Halt();
    base_ = stream_->Seek(offset, origin);
    return base_;
}

std::size_t TReadAheadStream::Write(const void* buffer, std::size_t count) {
    Halt();
    const std::size_t n = stream_->Write(buffer, count);
    base_ += static_cast<std::int64_t>(n);
    return n;
}

void TReadAheadStream::SetSize(std::int64_t size) {
    Halt();
    stream_->SetSize(size);
}

bool TReadAheadStream::CanCutBack() {
    return stream_->CanCutBack();
}

bool ReadingAheadPays() {
    // Decided at the first call and kept; later changes to the environment have no effect.
    static const bool pays = [] {
        const char* threads = std::getenv("B64PDF_THREADS");
        if (threads && std::string_view(threads) == "1") return false;
        return UsableCores() >= 2;
    }();
    return pays;
}

}  // namespace b64pdf
