#include "extract/pass/read_ahead.h"

#include <cstring>
#include <system_error>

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

// What the thread is doing: nothing asked yet, feeding, reading (fed if asked), done with what
// was asked, or stopping.
enum State : int { kIdle, kFeeding, kReading, kDone, kStop };

// The two threads hand each other work every few dozen microseconds: a waiter spins that long
// before it sleeps, as waking a sleeping thread costs about as much again in a virtual machine.
constexpr int kSpins = 4096;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits while `still(state)`; returns the state that ended the wait.
template <class Still>
int WaitWhile(const std::atomic<int>& state, Still still) {
    int s = state.load();
    for (int i = 0; i < kSpins && still(s); ++i) {
        Pause();
        s = state.load();
    }
    for (; still(s); s = state.load()) state.wait(s);
    return s;
}

bool Busy(int s) {
    return s == kFeeding || s == kReading;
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

ReadAhead::ReadAhead(TStream& stream)
    : stream_(stream),
      text_(bufferSizes.chunk),
      decoded_(base64::Decoder::OutputBound(bufferSizes.chunk)) {
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        throw EOutOfMemory();
    }
}

ReadAhead::~ReadAhead() {
    WaitWhile(state_, Busy);
    state_.store(kStop);
    state_.notify_one();
    thread_.join();
}

bool ReadAhead::Helps() {
    return UsableCores() > 1;
}

void ReadAhead::Ask(Reading* feed, std::int64_t feedRaw, std::int64_t readAt,
                    std::optional<unsigned> skip) {
    feed_ = feed;
    feedRaw_ = feedRaw;
    readAt_ = readAt;
    skip_ = skip;
    fedFailure_ = readFailure_ = nullptr;
    state_.store(feed ? kFeeding : kReading);
    state_.notify_one();
}

void ReadAhead::WaitFed() {
    WaitWhile(state_, [](int s) { return s == kFeeding; });
    if (fedFailure_) std::rethrow_exception(fedFailure_);
}

const AheadChunk& ReadAhead::WaitRead() {
    WaitWhile(state_, Busy);
    if (readFailure_) std::rethrow_exception(readFailure_);
    return chunk_;
}

void ReadAhead::WaitIdle() {
    WaitWhile(state_, Busy);
}

void ReadAhead::Run() {
    for (;;) {
        const int s = WaitWhile(state_, [](int v) { return !Busy(v) && v != kStop; });
        if (s == kStop) return;
        if (s == kFeeding) {
            Feed();
            // Past a failure, or once the reading wants no more, nothing is read.
            const bool more = !fedFailure_ && !feed_->Stopped();
            state_.store(more ? kReading : kDone);
            state_.notify_one();
            if (!more) continue;
        }
        try {
            ReadChunk();
        } catch (...) {
            readFailure_ = std::current_exception();
        }
        state_.store(kDone);
        state_.notify_one();
    }
}

void ReadAhead::Feed() {
    try {
        const DecodedAhead* decoded = chunk_.decoded ? &*chunk_.decoded : nullptr;
        feed_->Feed(chunk_.text, chunk_.n, feedRaw_, decoded);
        // Asked while the reading stands where this thread left it.
        skip_ = feed_->AheadWanted();
    } catch (...) {
        fedFailure_ = std::current_exception();
    }
}

void ReadAhead::ReadChunk() {
    chunk_ = AheadChunk{};
    const std::uint8_t* text = text_.Data();
    const std::size_t n = stream_.ReadAt(text_.Data(), bufferSizes.chunk, readAt_);
    chunk_.text = text;
    chunk_.n = n;
    const base64::KernelInfo& kernel = base64::ActiveKernel();
    if (n == 0 || !skip_ || kernel.findSpecial(text, n) != n) return;
    DecodedAhead d{};
    d.text = text;
    d.n = n;
    d.from = GroupGuess(text, n, *skip_);
    d.bytes = decoded_.Data();
    d.count = kernel.decode(text + d.from, n - d.from, decoded_.Data(), d.carry);
    d.kernel = kernel.decode;
    d.plusOrSlash = std::memchr(text, '+', n) != nullptr || std::memchr(text, '/', n) != nullptr;
    chunk_.decoded = d;
}

std::uint64_t ChunksTakenAhead() {
    return takenAhead.load();
}

void NoteChunkTakenAhead() {
    takenAhead.fetch_add(1);
}

}  // namespace b64pdf
