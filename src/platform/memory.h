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

// Test hook: the n-th allocation from now on (1 = the next) fails; 0 turns the fault off.
void FailAllocationAfter(unsigned n);

}  // namespace b64pdf
