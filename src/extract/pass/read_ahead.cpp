#include "extract/pass/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "EncdDecd/group.h"
#include "extract/pass/reading.h"
#include "extract/pass/sizes.h"
#include "platform/cores.h"
#include "platform/errors.h"

namespace b64pdf {

namespace {

// A line break this far into a chunk, or none: the chunk is one line, decoded from its start.
constexpr std::size_t kLineWindow = 1024;

std::atomic<std::uint64_t> takenAhead{0};
std::atomic<Sharing> sharing{Sharing::kAsBuilt};

using Clock = std::chrono::steady_clock;

// Until the helper has read a chunk, the caller waits this long for one it claimed; and never
// longer.
constexpr auto kMostPatience = std::chrono::milliseconds(2);

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Where the guess of a group's start lies in text[0..n): past the first line break, and then
// `skip` characters.
std::size_t GroupGuess(const std::uint8_t* text, std::size_t n, unsigned skip) {
    const std::size_t window = n < kLineWindow ? n : kLineWindow;
    const void* lf = std::memchr(text, '\n', window);
    std::size_t i = lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - text) + 1
                       : 0;
    for (; i < n && skip > 0; ++i)
        if (base64::kValue[text[i]] < 64) --skip;
    return i;
}

}  // namespace

SharedReading::Lane::Lane()
    : text(bufferSizes.chunk), decoded(base64::Decoder::OutputBound(bufferSizes.chunk)) {}

SharedReading::SharedReading(TStream& stream, std::int64_t start, Reading& reading,
                             StopCheck stop)
    : stream_(stream),
      start_(start),
      reading_(reading),
      stop_(std::move(stop)),
      quickest_(std::chrono::nanoseconds(kMostPatience).count() / 2) {}

bool SharedReading::Helps(bool toDisk) {
    return UsableCores() > (toDisk ? 2u : 1u);
}

bool SharedReading::Run(std::int64_t& end) {
    // The first chunk alone: a text of one chunk is not worth a thread.
    ReadChunk(own_, 0, std::nullopt);
    if (own_.failure) std::rethrow_exception(own_.failure);
    bool more = Feed(own_, 0);
    if (more) {
        std::thread helper;
        try {
            helper = std::thread([this] { Help(); });
        } catch (const std::system_error&) {
            throw EOutOfMemory();
        }
        // The helper stops and is joined however the loop ends.
        struct Stopper {
            SharedReading& shared;
            std::thread& helper;
            ~Stopper() {
                {
                    const std::lock_guard lock(shared.mutex_);
                    shared.over_.store(true);
                }
                shared.freed_.notify_all();
                helper.join();
            }
        } stopper{*this, helper};
        for (std::int64_t chunk = 1; more; ++chunk) more = Next(chunk);
    }
    if (failure_) std::rethrow_exception(failure_);
    end = end_;
    return !stopped_;
}

// The helper: claims the first unclaimed chunk whenever one of its slots is free, reads it there
// and marks it ready, unless the caller took it over meanwhile.
void SharedReading::Help() {
    try {
        for (;;) {
            Slot* slot = nullptr;
            const auto findFree = [&] {
                for (Slot& s : slots_)
                    if (s.state.load() == SlotState::kFree) slot = &s;
                return slot != nullptr || over_.load();
            };
            if (!findFree()) {
                std::unique_lock lock(mutex_);
                freed_.wait(lock, findFree);
            }
            if (over_.load()) return;
            // The slot names its chunk before the claim, so the caller finds it once claimed.
            std::int64_t chunk = unclaimed_.load();
            do {
                slot->chunk.store(chunk);
                slot->state.store(SlotState::kClaimed);
            } while (!unclaimed_.compare_exchange_weak(chunk, chunk + 1));
            const int skip = skip_.load();
            const Clock::time_point began = Clock::now();
            ReadChunk(slot->lane, chunk, skip < 0 ? std::nullopt
                                                  : std::optional<unsigned>(unsigned(skip)));
            const std::int64_t took = std::chrono::nanoseconds(Clock::now() - began).count();
            if (took < quickest_.load()) quickest_.store(took);
            SlotState claimed = SlotState::kClaimed;
            if (!slot->state.compare_exchange_strong(claimed, SlotState::kReady))
                slot->state.store(SlotState::kFree);  // the caller read the chunk itself
        }
    } catch (...) {
        // Only the lock can fail here; the caller then reads every chunk left itself.
    }
}

bool SharedReading::Next(std::int64_t chunk) {
    if (sharing.load() == Sharing::kHelperReadsAll)
        while (unclaimed_.load() <= chunk) std::this_thread::yield();
    std::int64_t unclaimed = chunk;
    if (!unclaimed_.compare_exchange_strong(unclaimed, chunk + 1)) {
        Slot* slot = SlotOf(chunk);
        if (slot != nullptr && AwaitReady(*slot)) {
            const bool more = Feed(slot->lane, chunk);
            FreeSlot(*slot);
            return more;
        }
    }
    ReadChunk(own_, chunk, std::nullopt);
    return Feed(own_, chunk);
}

// The helper names the slot before it claims the chunk, so a claimed chunk has one; without it
// the caller would read the chunk itself all the same.
SharedReading::Slot* SharedReading::SlotOf(std::int64_t chunk) {
    for (Slot& s : slots_)
        if (s.state.load() != SlotState::kFree && s.chunk.load() == chunk) return &s;
    return nullptr;
}

// Waits for the helper's chunk while it may be reading it still; false where the caller took
// it over (it reads the chunk itself then).
bool SharedReading::AwaitReady(Slot& slot) {
    Clock::duration patience = std::min<Clock::duration>(
        2 * std::chrono::nanoseconds(quickest_.load()), kMostPatience);
    if (sharing.load() == Sharing::kHelperReadsAll) patience = Clock::duration::max();
    if (sharing.load() == Sharing::kCallerTakesOver) patience = Clock::duration::zero();
    const Clock::time_point began = Clock::now();
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (slot.state.load() == SlotState::kReady) return true;
            Pause();
        }
        if (Clock::now() - began >= patience) break;
    }
    SlotState claimed = SlotState::kClaimed;
    return !slot.state.compare_exchange_strong(claimed, SlotState::kTakenOver);
}

void SharedReading::FreeSlot(Slot& slot) {
    {
        const std::lock_guard lock(mutex_);
        slot.state.store(SlotState::kFree);
    }
    freed_.notify_all();
}

void SharedReading::ReadChunk(Lane& lane, std::int64_t chunk, std::optional<unsigned> skip) {
    lane.n = 0;
    lane.ahead.reset();
    lane.failure = nullptr;
    const std::size_t size = bufferSizes.chunk;
    try {
        lane.n = stream_.ReadAt(lane.text.Data(), size, start_ + chunk * std::int64_t(size));
    } catch (...) {
        lane.failure = std::current_exception();
        return;
    }
    const std::uint8_t* text = lane.text.Data();
    const std::size_t n = lane.n;
    const base64::KernelInfo& kernel = base64::ActiveKernel();
    if (n == 0 || !skip || kernel.findSpecial(text, n) != n) return;
    DecodedAhead d{};
    d.text = text;
    d.n = n;
    d.from = GroupGuess(text, n, *skip);
    d.skip = *skip;
    d.bytes = lane.decoded.Data();
    d.count = kernel.decode(text + d.from, n - d.from, lane.decoded.Data(), d.carry);
    d.kernel = kernel.decode;
    d.plusOrSlash = std::memchr(text, '+', n) != nullptr || std::memchr(text, '/', n) != nullptr;
    lane.ahead = d;
}

bool SharedReading::Feed(Lane& lane, std::int64_t chunk) {
    const std::int64_t at = start_ + chunk * static_cast<std::int64_t>(bufferSizes.chunk);
    if (lane.failure) {
        End(false, at, lane.failure);
        return false;
    }
    try {
        const DecodedAhead* ahead = lane.ahead ? &*lane.ahead : nullptr;
        if (lane.n > 0) reading_.Feed(lane.text.Data(), lane.n, at, ahead);
        const std::int64_t end = at + static_cast<std::int64_t>(lane.n);
        if (stop_()) {
            End(true, end);
            return false;
        }
        // A short read of a file on a disk is its end.
        if (lane.n < bufferSizes.chunk) {
            End(false, end);
            return false;
        }
        const std::optional<unsigned> skip = reading_.AheadWanted();
        skip_.store(skip ? static_cast<int>(*skip) : -1);
    } catch (...) {
        End(false, at, std::current_exception());
        return false;
    }
    return true;
}

void SharedReading::End(bool stopped, std::int64_t at, std::exception_ptr failure) {
    stopped_ = stopped;
    end_ = at;
    failure_ = std::move(failure);
}

void SetSharing(Sharing s) {
    sharing.store(s);
}

std::uint64_t ChunksTakenAhead() {
    return takenAhead.load();
}

void NoteChunkTakenAhead() {
    takenAhead.fetch_add(1);
}

}  // namespace b64pdf
