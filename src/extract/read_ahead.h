// Reading a stream on a helper thread, chunks ahead of the decoding: the copy out of the system's
// file cache and the decoding run side by side on two cores. The helper only reads; whatever a
// read raises reaches the caller with the chunk that it spoiled.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>

#include "platform/memory.h"
#include "platform/stream.h"

namespace b64pdf {

class ReadAhead {
  public:
    // Reads `source` from its position on, in chunks of `chunk` bytes. Where no thread can be
    // had, Next reads itself.
    ReadAhead(TStream& source, std::size_t chunk);
    // Stops the helper; the source stands wherever its last read left it.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk, empty at the end of the data; valid until the next call. Raises what the
    // read of this chunk raised.
    std::span<const std::uint8_t> Next();

  private:
    static constexpr int kSlots = 3;
    struct Slot {
        explicit Slot(std::size_t size) : block(size) {}
        MemoryBlock block;
        std::size_t count = 0;
        std::exception_ptr failure;
        bool full = false;  // read and not yet given back by the caller
    };

    void Fill(Slot& slot);
    void Run();

    TStream& source_;
    Slot slots_[kSlots];
    int next_ = 0;   // the slot that Next hands out
    int held_ = -1;  // the slot that the caller has: full until the next call
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread helper_;
};

}  // namespace b64pdf
