#include "platform/memory.h"

#include <atomic>
#include <cstdlib>

#include "platform/errors.h"

namespace b64pdf {

namespace {
std::atomic<unsigned> g_failCountdown{0};
std::atomic<std::size_t> g_liveBlocks{0};

bool InjectedFailure() {
    unsigned n = g_failCountdown.load();
    while (n != 0 && !g_failCountdown.compare_exchange_weak(n, n - 1)) {
    }
    return n == 1;
}
}  // namespace

void FailAllocationAfter(unsigned n) {
    g_failCountdown.store(n);
}

std::size_t LiveBlocks() {
    return g_liveBlocks.load();
}

MemoryBlock::MemoryBlock(std::size_t size) : data_(nullptr), size_(size) {
    if (!InjectedFailure()) data_ = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (data_ == nullptr) throw EOutOfMemory();
    ++g_liveBlocks;
}

MemoryBlock::~MemoryBlock() {
    std::free(data_);
    --g_liveBlocks;
}

std::uint8_t* ResizeBlock(std::uint8_t* block, std::size_t size) {
    void* grown = InjectedFailure() ? nullptr : std::realloc(block, size == 0 ? 1 : size);
    if (grown == nullptr) throw EOutOfMemory();
    if (block == nullptr) ++g_liveBlocks;
    return static_cast<std::uint8_t*>(grown);
}

void ReleaseBlock(std::uint8_t* block) {
    if (block == nullptr) return;
    std::free(block);
    --g_liveBlocks;
}

}  // namespace b64pdf
