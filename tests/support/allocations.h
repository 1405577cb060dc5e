// Memory refused and blocks counted, through the allocation seam of platform/memory.h.
#pragma once

#include <cstddef>

namespace b64pdf::test {

// The n-th allocation from now on (1 = the next) fails, whether a MemoryBlock or a block's
// growth; 0 turns the fault off.
void FailAllocationAfter(unsigned n);

// How many blocks (MemoryBlocks and growable blocks) are held right now, counted from the start
// of the process.
std::size_t LiveBlocks();

}  // namespace b64pdf::test
