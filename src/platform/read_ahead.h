// A file read ahead on a thread of its own: while the caller works on one block of it, the next
// ones are being read on another core.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/memory.h"
#include "platform/stream.h"

namespace b64pdf {

// The caller sees what reading `stream` itself would give, byte for byte and failure for failure,
// in the same order: a read that fails ahead is raised where the caller's reading comes to it, and
// one that the caller never comes to (it seeks elsewhere or stops) is never raised.
// Invariant: the blocks [taken_, filled_) of the ring, in order, hold the stream from position
// base_ on; the caller reads block taken_ from offset used_.
class TReadAheadStream final : public TStream {
  public:
    // Reads `stream` in blocks of `block` bytes, at most `depth` of them ahead. Only this object
    // touches `stream` from now on; it must not block a read for long (a file on a disk).
    TReadAheadStream(std::unique_ptr<TStream> stream, std::size_t block, std::size_t depth);
    ~TReadAheadStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    const std::uint8_t* ReadSpan(std::uint8_t* scratch, std::size_t count,
                                 std::size_t& got) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    bool CanCutBack() override;
    bool CanSeek() override { return true; }

  private:
    struct Block {
        std::unique_ptr<MemoryBlock> bytes;
        std::size_t size = 0;
        bool last = false;  // the stream ended in it, or its read failed
        std::exception_ptr failure;
    };

    // The next block in the caller's order, waited for; null after the last one.
    Block* Current();
    void Run();
    void StopReader();
    // Stops the reading ahead and puts the stream at the caller's position.
    void Halt();

    std::unique_ptr<TStream> stream_;
    const std::size_t blockSize_;
    std::vector<Block> ring_;
    std::int64_t base_ = 0;   // the stream's position at the first byte of block taken_
    std::size_t used_ = 0;    // bytes of block taken_ the caller has had
    bool ended_ = false;      // the caller has had the last block

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t taken_ = 0;   // blocks the caller has begun
    std::uint64_t filled_ = 0;  // blocks read
    bool stop_ = false;
    std::thread thread_;
};

// Whether a reader thread may run beside the caller's: there are two cores for this process to
// use, and B64PDF_THREADS is not 1.
bool ReadingAheadPays();

}  // namespace b64pdf
