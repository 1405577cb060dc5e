// Memory blocks of the program: one owner each, EOutOfMemory when the system has none to give.
#pragma once

#include <cstddef>
#include <cstdint>

namespace b64pdf {

class MemoryBlock {
  public:
    // Raises EOutOfMemory when `size` bytes cannot be had.
    explicit MemoryBlock(std::size_t size);
    ~MemoryBlock();
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

  private:
    std::uint8_t* data_;
    std::size_t size_;
};

// A growable block: `block` (null for none yet) enlarged to `size` bytes, its first `used` bytes
// kept. Raises EOutOfMemory, `block` left as it was, when the memory cannot be had.
std::uint8_t* ResizeBlock(std::uint8_t* block, std::size_t used, std::size_t size);
// Releases a block that ResizeBlock gave; null does nothing.
void ReleaseBlock(std::uint8_t* block);

// The seam where tests refuse memory: a watch set here is asked before every allocation (a
// MemoryBlock, or a block's growth) whether it may have memory, a refusal failing it as a system
// without memory would, and is told of every block made or given back. It is called from any
// thread.
class AllocationWatch {
  public:
    virtual bool Allow() = 0;
    // +1 for a block made, -1 for one given back.
    virtual void Held(int change) = 0;

  protected:
    ~AllocationWatch() = default;
};
// Null (as at the start) watches nothing.
void WatchAllocations(AllocationWatch* watch);

}  // namespace b64pdf
