#include "platform/memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace b64pdf {

namespace {
std::atomic<AllocationWatch*> g_watch{nullptr};

bool Refused() {
    AllocationWatch* watch = g_watch.load();
    return watch != nullptr && !watch->Allow();
}

// A block of this size or more is made of huge pages where the system gives them: each page costs
// a fault at its first touch, which in a virtual machine costs dearly (16 MiB filled in pages of
// 4 KiB took 30 ms on one, in pages of 2 MiB 1 ms). Only a hint: where it is not taken, the pages
// come as they are touched.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::uint8_t* HugeBlock([[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::size_t whole = (size + kHugePage - 1) & ~(kHugePage - 1);
    void* block = std::aligned_alloc(kHugePage, whole);
    if (block != nullptr) ::madvise(block, whole, MADV_HUGEPAGE);
    return static_cast<std::uint8_t*>(block);
#else
    return nullptr;
#endif
}

void NoteHeld(int change) {
    if (AllocationWatch* watch = g_watch.load()) watch->Held(change);
}
}  // namespace

void WatchAllocations(AllocationWatch* watch) {
    g_watch.store(watch);
}

MemoryBlock::MemoryBlock(std::size_t size) : data_(nullptr), size_(size) {
    if (!Refused()) data_ = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (data_ == nullptr) throw EOutOfMemory();
    NoteHeld(1);
}

MemoryBlock::~MemoryBlock() {
    std::free(data_);
    NoteHeld(-1);
}

std::uint8_t* ResizeBlock(std::uint8_t* block, std::size_t used, std::size_t size) {
    if (Refused()) throw EOutOfMemory();
    // Moved into huge pages while the bytes to move are few: a block grown in place keeps its
    // small pages (the system moves them one by one).
    std::uint8_t* grown = size >= kHugePage && used < kHugePage ? HugeBlock(size) : nullptr;
    if (grown != nullptr) {
        if (used > 0) std::memcpy(grown, block, used);
        std::free(block);
    } else {
        grown = static_cast<std::uint8_t*>(std::realloc(block, size == 0 ? 1 : size));
        if (grown == nullptr) throw EOutOfMemory();
    }
    if (block == nullptr) NoteHeld(1);
    return grown;
}

void ReleaseBlock(std::uint8_t* block) {
    if (block == nullptr) return;
    std::free(block);
    NoteHeld(-1);
}

}  // namespace b64pdf
