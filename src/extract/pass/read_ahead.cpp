#include "extract/pass/read_ahead.h"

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

constexpr std::int64_t kEnded = -1;

std::atomic<std::uint64_t> takenAhead{0};

// The threads hand each other the turn every few dozen microseconds, and waking a sleeping
// thread costs about as much again in a virtual machine: a waiter spins a little, then gives its
// core to whatever else may run (the writer's thread) a few times, before it sleeps.
constexpr int kSpins = 256;
constexpr int kYields = 64;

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
    : stream_(stream), start_(start), reading_(reading), stop_(std::move(stop)) {}

bool SharedReading::Helps(bool toDisk) {
    return UsableCores() > (toDisk ? 2u : 1u);
}

bool SharedReading::Run(std::int64_t& end) {
    // The first chunk alone: a text of one chunk is not worth a thread.
    ReadChunk(lanes_[0], 0, std::nullopt);
    if (lanes_[0].failure) std::rethrow_exception(lanes_[0].failure);
    if (!Feed(lanes_[0], 0)) {
        if (failure_) std::rethrow_exception(failure_);
        end = end_;
        return !stopped_;
    }
    skip_ = reading_.AheadWanted();
    std::thread other;
    try {
        other = std::thread([this] { Work(1); });
    } catch (const std::system_error&) {
        throw EOutOfMemory();
    }
    Work(0);
    other.join();
    if (failure_) std::rethrow_exception(failure_);
    end = end_;
    return !stopped_;
}

// Thread 0 takes the even chunks, thread 1 the odd ones, the first aside.
void SharedReading::Work(unsigned thread) {
    Lane& lane = lanes_[thread];
    std::optional<unsigned> skip = skip_;
    for (std::int64_t chunk = thread == 0 ? 2 : 1;; chunk += 2) {
        ReadChunk(lane, chunk, skip);
        if (WaitTurn(chunk) == kEnded) return;
        if (!Feed(lane, chunk)) return;
        skip = reading_.AheadWanted();
        PassTurn(chunk + 1);
    }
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
    PassTurn(kEnded);
}

// Spins on the turn, then sleeps on the condition (not on the atomic itself: libstdc++ 12 waits
// on an atomic of 64 bits through a proxy that can miss a wake-up where the system has no futex).
std::int64_t SharedReading::WaitTurn(std::int64_t chunk) {
    std::int64_t t = turn_.load();
    for (int i = 0; i < kSpins && t != chunk && t != kEnded; ++i) {
        Pause();
        t = turn_.load();
    }
    for (int i = 0; i < kYields && t != chunk && t != kEnded; ++i) {
        std::this_thread::yield();
        t = turn_.load();
    }
    if (t == chunk || t == kEnded) return t;
    std::unique_lock lock(mutex_);
    turned_.wait(lock, [&] {
        t = turn_.load();
        return t == chunk || t == kEnded;
    });
    return t;
}

void SharedReading::PassTurn(std::int64_t turn) {
    {
        const std::lock_guard lock(mutex_);
        turn_.store(turn);
    }
    turned_.notify_all();
}

std::uint64_t ChunksTakenAhead() {
    return takenAhead.load();
}

void NoteChunkTakenAhead() {
    takenAhead.fetch_add(1);
}

}  // namespace b64pdf
