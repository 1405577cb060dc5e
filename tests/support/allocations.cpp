#include "support/allocations.h"

#include <atomic>

#include "platform/memory.h"

namespace b64pdf::test {

namespace {

class Watch final : public AllocationWatch {
  public:
    Watch() { WatchAllocations(this); }
    ~Watch() { WatchAllocations(nullptr); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool Allow() override {
        unsigned n = countdown.load();
        while (n != 0 && !countdown.compare_exchange_weak(n, n - 1)) {
        }
        return n != 1;
    }
    void Held(int change) override { live += static_cast<std::size_t>(change); }

    std::atomic<unsigned> countdown{0};
    std::atomic<std::size_t> live{0};
};

// Set up before main, so that every block of the run is counted from its making.
Watch g_watch;

}  // namespace

void FailAllocationAfter(unsigned n) {
    g_watch.countdown.store(n);
}

std::size_t LiveBlocks() {
    return g_watch.live.load();
}

}  // namespace b64pdf::test
