#include "platform/memory.h"

#include <atomic>
#include <cstdlib>

#include "platform/errors.h"

namespace b64pdf {

namespace {
std::atomic<unsigned> g_failCountdown{0};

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

MemoryBlock::MemoryBlock(std::size_t size) : data_(nullptr), size_(size) {
    if (!InjectedFailure()) data_ = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (data_ == nullptr) throw EOutOfMemory();
}

MemoryBlock::~MemoryBlock() {
    std::free(data_);
}

}  // namespace b64pdf
