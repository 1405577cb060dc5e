#include "extract/outputs/async_writer.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "extract/pass/sizes.h"
#include "platform/errors.h"

namespace b64pdf {

namespace {
// Three blocks: one filling, one queued, one being written.
constexpr std::size_t kBlocks = 3;
// Bytes put at once that fill this many blocks are written where they stand (a held head of the
// document, handed over whole).
constexpr std::size_t kSpanBlocks = 2;
// A build without threads (the web page's) writes every block on the caller's thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWriterThread = false;
#else
constexpr bool kWriterThread = true;
#endif
}  // namespace

AsyncWriter::AsyncWriter(TStream& stream, bool ownThread)
    : stream_(stream), ownThread_(kWriterThread && ownThread) {}

// The thread and its blocks, once the document has outgrown the direct writes.
void AsyncWriter::Start() {
    for (std::size_t i = blocks_.size(); i < kBlocks; ++i) {
        blocks_.push_back(std::make_unique<MemoryBlock>(bufferSizes.writeBlock));
        free_.push_back(i);
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        throw EOutOfMemory();
    }
}

AsyncWriter::~AsyncWriter() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// The failure stays: every later call raises it again.
void AsyncWriter::RaiseFailure() {
    std::rethrow_exception(failure_);
}

void AsyncWriter::Put(const std::uint8_t* bytes, std::size_t count) {
    if (blocks_.empty()) blocks_.push_back(std::make_unique<MemoryBlock>(bufferSizes.writeBlock));
    while (count > 0) {
        if (fill_ == 0 && count >= kSpanBlocks * bufferSizes.writeBlock) {
            const std::size_t span = count - count % bufferSizes.writeBlock;
            WriteSpan(bytes, span);
            bytes += span;
            count -= span;
            continue;
        }
        const std::size_t n = std::min(count, bufferSizes.writeBlock - fill_);
        std::memcpy(blocks_[current_]->Data() + fill_, bytes, n);
        fill_ += n;
        bytes += n;
        count -= n;
        if (fill_ == bufferSizes.writeBlock) Submit();
    }
}

// Hands the block being filled on: written at once while the writes are direct, else queued,
// taking a free block and waiting for the writer if none is free.
void AsyncWriter::Submit() {
    if (!thread_.joinable()) {
        stream_.WriteBuffer(blocks_[current_]->Data(), fill_);
        direct_ += fill_;
        fill_ = 0;
        if (ownThread_ && direct_ >= bufferSizes.directBytes) Start();
        return;
    }
    std::unique_lock lock(mutex_);
    if (failure_) RaiseFailure();
    queue_.push_back({current_, fill_});
    changed_.notify_all();
    changed_.wait(lock, [this] { return !free_.empty() || failure_; });
    if (failure_) RaiseFailure();
    current_ = free_.back();
    free_.pop_back();
    fill_ = 0;
}

// Writes whole blocks from where they stand, after the blocks queued before them: no copy.
void AsyncWriter::WriteSpan(const std::uint8_t* bytes, std::size_t count) {
    WaitWritten();
    stream_.WriteBuffer(bytes, count);
    if (thread_.joinable()) return;
    direct_ += count;
    if (ownThread_ && direct_ >= bufferSizes.directBytes) Start();
}

void AsyncWriter::WaitWritten() {
    if (!thread_.joinable()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (queue_.empty() && !writing_) || failure_; });
    if (failure_) RaiseFailure();
}

void AsyncWriter::Flush() {
    if (fill_ > 0) Submit();
    WaitWritten();
}

void AsyncWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || stop_; });
        if (stop_) return;
        const Job job = queue_.front();
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            stream_.WriteBuffer(blocks_[job.block]->Data(), job.size);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        writing_ = false;
        free_.push_back(job.block);
        if (failure) {
            // Nothing after a failed write may reach the stream.
            failure_ = failure;
            for (const Job& dropped : queue_) free_.push_back(dropped.block);
            queue_.clear();
        }
        changed_.notify_all();
    }
}

}  // namespace b64pdf
