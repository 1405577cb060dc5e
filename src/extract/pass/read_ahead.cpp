#include "extract/pass/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "EncdDecd/group.h"
#include "extract/pass/reading.h"
#include "extract/pass/sizes.h"
#include "extract/pass/text_reader.h"
#include "platform/cores.h"
#include "platform/errors.h"

namespace b64pdf {

namespace {

// A line break this far into a chunk, or none: the chunk is one line, decoded from its start.
constexpr std::size_t kLineWindow = 1024;

constexpr std::int64_t kEnded = -1;

std::atomic<std::uint64_t> takenAhead{0};
std::atomic<TakingOver> takingOver{TakingOver::kAsBuilt};

using Clock = std::chrono::steady_clock;

// How long a thread waits for the other's chunk before it takes the chunk over: at least as long
// as the system may take to wake a thread, and until a chunk has been decoded ahead, the most.
constexpr auto kLeastPatience = std::chrono::microseconds(250);
constexpr auto kMostPatience = std::chrono::milliseconds(2);

// The threads hand each other the turn every few dozen microseconds: a waiter spins a little,
// then sleeps. It never yields its core: on a busy machine a yield gives the core to another
// program for a whole time slice, where a sleeper is woken as soon as its turn comes.
constexpr int kSpins = 256;

// The slot of a chunk's mark; the thread whose chunk it is (by its parity).
std::size_t SlotIndex(std::int64_t chunk, std::int64_t slots) {
    return static_cast<std::size_t>(chunk % slots);
}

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

std::optional<DecodedAhead> DecodeAhead(const std::uint8_t* text, std::size_t n, unsigned skip,
                                        MemoryBlock& decoded, MemoryBlock& unescaped) {
    const base64::KernelInfo& kernel = base64::ActiveKernel();
    DecodedAhead d{};
    d.source = text;
    d.skip = skip;
    d.bytes = decoded.Data();
    // The plain text decoded from the guess of a group's start; the text before it is looked at
    // apart, the rest as it is decoded.
    const auto plain = [&](const std::uint8_t* t, Unescaped size) {
        d.plain.text = t;
        d.plain.size = size;
        d.from = GroupGuess(t, size.count, skip);
        if (kernel.findSpecial(t, d.from) != d.from) return false;
        d.count = kernel.decodePlain(t + d.from, size.count - d.from, decoded.Data(), d.carry);
        return d.count != base64::kNotPlain;
    };
    if (!plain(text, {n, n})) {
        // Lines between escapes of line breaks (JSON, XML) read as the lines they stand for, from
        // the first escape on: the bytes before it may end one that the last chunk cut off, and
        // the reading reads them as they stand.
        const std::size_t window = std::min(n, kLineWindow);
        std::size_t lead = 0;
        while (lead < window && text[lead] != '\\' && text[lead] != '&') ++lead;
        if (lead == window) return std::nullopt;
        const auto size = Unescape(text + lead, n - lead, unescaped.Data());
        if (!size || !plain(unescaped.Data(), *size)) return std::nullopt;
        d.plain.lead = lead;
    }
    // The plain kernel's bytes are the decoder's own.
    d.kernel = kernel.decode;
    const std::size_t count = d.plain.size.count;
    d.plusOrSlash = std::memchr(d.plain.text, '+', count) || std::memchr(d.plain.text, '/', count);
    return d;
}

SharedReading::Lane::Lane()
    : text(bufferSizes.chunk),
      decoded(base64::Decoder::OutputBound(bufferSizes.chunk)),
      unescaped(bufferSizes.chunk) {}

SharedReading::SharedReading(TStream& stream, std::int64_t start, Reading& reading,
                             StopCheck stop)
    : stream_(stream),
      start_(start),
      reading_(reading),
      stop_(std::move(stop)),
      quickest_(std::chrono::nanoseconds(kMostPatience).count() / 2) {
    for (std::int64_t chunk = 1; chunk <= kMarks; ++chunk)
        marks_[SlotIndex(chunk, kMarks)].store(MarkOf(chunk, kOpen));
    reading_.SetFeeders(2);
}

SharedReading::~SharedReading() {
    reading_.SetFeeders(1);
}

bool SharedReading::Helps(bool toDisk) {
    return UsableCores() > (toDisk ? 2u : 1u);
}

bool SharedReading::Run(std::int64_t& end) {
    // The first chunk alone: a text of one chunk is not worth a thread.
    ReadChunk(lanes_[0], 0, {});
    if (lanes_[0].failure) std::rethrow_exception(lanes_[0].failure);
    if (!Feed(lanes_[0], 0, &wanted_)) {
        if (failure_) std::rethrow_exception(failure_);
        end = end_;
        return !stopped_;
    }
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

// Thread 0 takes the even chunks, thread 1 the odd ones, the first aside; each passes over those
// the other took over while it was put aside.
void SharedReading::Work(unsigned thread) {
    Lane& lane = lanes_[thread];
    Wanted wanted = wanted_;
    for (std::int64_t chunk = thread == 0 ? 2 : 1;; chunk += 2) {
        const std::int64_t turn = turn_.load();
        if (turn == kEnded) return;
        if (chunk < turn) chunk += (turn - chunk + 1) / 2 * 2;
        if (!Move(chunk, kOpen, kOwned)) continue;
        const Clock::time_point began = Clock::now();
        ReadChunk(lane, chunk, wanted);
        // A whole chunk decoded ahead: the work a thread does for a chunk before its turn.
        if (lane.ahead && lane.n == bufferSizes.chunk) {
            const std::int64_t took = std::chrono::nanoseconds(Clock::now() - began).count();
            for (std::int64_t q = quickest_.load(); took < q;)
                if (quickest_.compare_exchange_weak(q, took)) break;
        }
        if (WaitTurn(chunk, spares_[thread]) == kEnded) return;
        if (!Move(chunk, kOwned, kFeeding)) continue;
        behind_[thread].store(false);
        if (!Feed(lane, chunk, &wanted)) return;
    }
}

bool SharedReading::Move(std::int64_t chunk, Stage from, Stage to) {
    std::uint64_t expected = MarkOf(chunk, from);
    return marks_[SlotIndex(chunk, kMarks)].compare_exchange_strong(expected, MarkOf(chunk, to));
}

void SharedReading::ReadChunk(Lane& lane, std::int64_t chunk, const Wanted& wanted) {
    lane.n = 0;
    lane.ahead.reset();
    lane.looked.reset();
    lane.failure = nullptr;
    const std::size_t size = bufferSizes.chunk;
    try {
        lane.n = stream_.ReadAt(lane.text.Data(), size, start_ + chunk * std::int64_t(size));
    } catch (...) {
        lane.failure = std::current_exception();
        return;
    }
    if (lane.n == 0) return;
    if (wanted.skip)
        lane.ahead =
            DecodeAhead(lane.text.Data(), lane.n, *wanted.skip, lane.decoded, lane.unescaped);
    else if (wanted.look)
        lane.looked = LookAhead(lane.text.Data(), lane.n, *wanted.look);
}

bool SharedReading::Feed(Lane& lane, std::int64_t chunk, Wanted* wanted) {
    const std::int64_t at = start_ + chunk * static_cast<std::int64_t>(bufferSizes.chunk);
    if (lane.failure) {
        End(false, at, lane.failure);
        return false;
    }
    try {
        const DecodedAhead* ahead = lane.ahead ? &*lane.ahead : nullptr;
        const StretchesAhead* looked = lane.looked ? &*lane.looked : nullptr;
        if (lane.n > 0) reading_.Feed(lane.text.Data(), lane.n, at, ahead, looked);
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
    // The reading is this thread's until the turn passes.
    if (wanted != nullptr) *wanted = {reading_.AheadWanted(), reading_.LookWanted()};
    marks_[SlotIndex(chunk, kMarks)].store(MarkOf(chunk + kMarks, kOpen));
    PassTurn(chunk + 1);
    return true;
}

void SharedReading::End(bool stopped, std::int64_t at, std::exception_ptr failure) {
    stopped_ = stopped;
    end_ = at;
    failure_ = std::move(failure);
    PassTurn(kEnded);
}

// Spins on the turn, then sleeps on the condition (not on the atomic itself: libstdc++ 12 waits
// on an atomic of 64 bits through a proxy that can miss a wake-up where the system has no futex),
// until the turn comes or the other thread's chunk is late.
std::int64_t SharedReading::WaitTurn(std::int64_t chunk, Lane& spare) {
    // The turn came, or went past where the other thread took this chunk over.
    const auto here = [&](std::int64_t t) { return t >= chunk || t == kEnded; };
    std::int64_t t = turn_.load();
    for (int i = 0; i < kSpins && !here(t); ++i) {
        Pause();
        t = turn_.load();
    }
    // Twice a chunk's work, but at least what waking a sleeping thread may take; none while the
    // other thread has not fed a chunk of its own since this one last took one over.
    Clock::duration patience = std::clamp<Clock::duration>(
        2 * std::chrono::nanoseconds(quickest_.load()), kLeastPatience, kMostPatience);
    if (behind_[SlotIndex(chunk + 1, 2)].load()) patience = Clock::duration::zero();
    if (takingOver.load() == TakingOver::kNever) patience = Clock::duration::max();
    if (takingOver.load() == TakingOver::kAtOnce) patience = Clock::duration::zero();
    while (!here(t)) {
        {
            std::unique_lock lock(mutex_);
            const auto turned = [&] {
                t = turn_.load();
                return here(t);
            };
            if (patience == Clock::duration::max())
                turned_.wait(lock, turned);
            else
                turned_.wait_for(lock, patience, turned);
        }
        if (here(t)) break;
        // The other thread's chunk is late: this one takes it over, unless it is being fed
        // (its turn passes on soon).
        if ((t - chunk) % 2 != 0 && TakeOver(t, spare)) {
            behind_[SlotIndex(t, 2)].store(true);
            t = turn_.load();
        } else {
            patience = Clock::duration::max();
        }
    }
    return t;
}

bool SharedReading::TakeOver(std::int64_t turn, Lane& spare) {
    if (!Move(turn, kOpen, kTaken) && !Move(turn, kOwned, kTaken)) return false;
    ReadChunk(spare, turn, {});
    Feed(spare, turn);
    return true;
}

void SharedReading::PassTurn(std::int64_t turn) {
    {
        const std::lock_guard lock(mutex_);
        turn_.store(turn);
    }
    turned_.notify_all();
}

void SetTakingOver(TakingOver taking) {
    takingOver.store(taking);
}

std::uint64_t ChunksTakenAhead() {
    return takenAhead.load();
}

void NoteChunkTakenAhead() {
    takenAhead.fetch_add(1);
}

}  // namespace b64pdf
