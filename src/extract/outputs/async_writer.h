// Writes a stream in blocks of a writeBlock or runs of them (the last one aside), whatever the
// pieces it is given. Past the first directBytes it may write on a thread of its own, so that
// writing the document (and waiting for a pipe's reader) overlaps reading and decoding the
// source; a small document is not worth a thread, and where the output never waits, a thread
// without a core of its own only costs the switches between them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/memory.h"
#include "platform/stream.h"

namespace b64pdf {

class AsyncWriter final {
  public:
    // `ownThread`: whether a writing thread pays (see DocumentWriter::Begin).
    AsyncWriter(TStream& stream, bool ownThread);
    // Stops the thread; what has not been written by then is dropped.
    ~AsyncWriter();
    AsyncWriter(const AsyncWriter&) = delete;
    AsyncWriter& operator=(const AsyncWriter&) = delete;

    // Copies the bytes into the block being filled; a span of whole blocks among them is written
    // from where it stands once the blocks before it are. Raises the failure of an earlier write.
    void Put(const std::uint8_t* bytes, std::size_t count);
    // Returns once every byte put has been written; raises the failure of any write.
    void Flush();

  private:
    struct Job {
        std::size_t block;
        std::size_t size;
    };

    void Submit();
    void WriteSpan(const std::uint8_t* bytes, std::size_t count);
    void WaitWritten();
    void Start();
    void RaiseFailure();
    void Run();

    TStream& stream_;
    const bool ownThread_;
    // Block `current_` is filled by the caller's thread; the others are queued, being written or
    // free. Before the thread starts there is one block, written by the caller's thread.
    std::vector<std::unique_ptr<MemoryBlock>> blocks_;
    std::size_t current_ = 0;
    std::size_t fill_ = 0;
    std::uint64_t direct_ = 0;  // bytes written by the caller's thread

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::vector<std::size_t> free_;
    bool writing_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace b64pdf
