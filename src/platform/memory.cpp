#include "platform/memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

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

// A block grown to a megabyte or more is about to be filled: its pages are made in one call
// rather than at one fault each, which costs dearly in a virtual machine. Only a hint: where it
// is not taken, the pages come as they are touched.
void MakePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t kPage = 4096;
    const auto b = reinterpret_cast<std::uintptr_t>(block);
    const auto begin = (b + kPage - 1) & ~(kPage - 1);
    const auto end = (b + size) & ~(kPage - 1);
    if (size >= (1u << 20) && end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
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

std::uint8_t* ResizeBlock(std::uint8_t* block, std::size_t size) {
    void* grown = Refused() ? nullptr : std::realloc(block, size == 0 ? 1 : size);
    if (grown == nullptr) throw EOutOfMemory();
    if (block == nullptr) NoteHeld(1);
    MakePages(grown, size);
    return static_cast<std::uint8_t*>(grown);
}

void ReleaseBlock(std::uint8_t* block) {
    if (block == nullptr) return;
    std::free(block);
    NoteHeld(-1);
}

}  // namespace b64pdf
