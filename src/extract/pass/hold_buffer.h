// Bytes held back from an output until it is known whether they belong there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/stream.h"

namespace b64pdf {

using ByteSink = std::function<void(const std::uint8_t*, std::size_t)>;

// Holds bytes in order: first in one block of memory, then, past the memory limit, in an
// anonymous temporary file. Invariant: the held bytes are memory[memFront_, memSize_) followed by
// the file's [fileFront_, fileSize_); while the file holds any, new bytes go to it.
class HoldBuffer {
  public:
    HoldBuffer() = default;
    ~HoldBuffer();
    HoldBuffer(const HoldBuffer&) = delete;
    HoldBuffer& operator=(const HoldBuffer&) = delete;

    // Keeps the bytes: in memory while the memory part stays within `memoryLimit`, else in the
    // file when `spill`. Returns false, keeping none of them, when they fit neither.
    bool Append(const std::uint8_t* bytes, std::size_t count, std::size_t memoryLimit, bool spill);
    // Hands the first `count` held bytes to `put` in order and drops them.
    void Take(std::uint64_t count, const ByteSink& put);
    // Drops every held byte; memory and the file are kept for reuse.
    void Clear();
    // Gives the memory back as well.
    void Release();

    std::uint64_t Size() const { return (memSize_ - memFront_) + (fileSize_ - fileFront_); }

  private:
    std::uint8_t* mem_ = nullptr;
    std::size_t memCapacity_ = 0;
    std::size_t memFront_ = 0;
    std::size_t memSize_ = 0;
    std::unique_ptr<TFileStream> file_;
    std::int64_t fileFront_ = 0;
    std::int64_t fileSize_ = 0;
};

}  // namespace b64pdf
