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

// The growable block of a memory stream: `block` (null for none yet) enlarged to `size` bytes,
// its bytes kept. Raises EOutOfMemory, `block` left as it was, when the memory cannot be had.
std::uint8_t* ResizeBlock(std::uint8_t* block, std::size_t size);
// Releases a block that ResizeBlock gave; null does nothing.
void ReleaseBlock(std::uint8_t* block);

// Test hook: the n-th allocation from now on (1 = the next) fails, whether a MemoryBlock or a
// memory stream's growth; 0 turns the fault off.
void FailAllocationAfter(unsigned n);

// Test hook: how many blocks (MemoryBlocks and memory streams' blocks) are held right now.
std::size_t LiveBlocks();

}  // namespace b64pdf
