// The other core's share of reading the text. The chunks go to the two threads in turn: while
// this thread works on one chunk, a thread of its own reads the next one from the stream and,
// where that chunk is plain Base64 text (only characters of the alphabet and separators),
// decodes it ahead; then, once this thread is done with its chunk, feeds the reading with it
// while this thread reads the chunk after. A chunk is read, decoded and handed on by the core
// that read it, from that core's cache: moving 256 KiB from one core to the other costs about
// as much as reading it from the page cache. The reads stay one after the other, each byte read
// once, and the reading is fed by one thread at a time, in the text's order.
//
// The decoding ahead guesses where a group begins: at the first line's start in the chunk (its
// first `skip` characters passed over), since lines of Base64 text hold whole groups. Only the
// reading can tell whether the guess holds (Groupings::UpdateAhead); where it does not, the
// decoded bytes are dropped and the chunk is read as any other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <thread>

#include "EncdDecd/decoder.h"
#include "platform/memory.h"
#include "platform/stream.h"

namespace b64pdf {

class Reading;

// The decoded bytes of a plain chunk text[0..n) from text[from] on.
struct DecodedAhead {
    const std::uint8_t* text;  // the chunk
    std::size_t n;
    std::size_t from;
    const std::uint8_t* bytes;
    std::size_t count;
    base64::Carry carry;  // the characters of the incomplete last group
    base64::Kernel kernel;
    bool plusOrSlash;  // the chunk holds "+" or "/"
};

struct AheadChunk {
    const std::uint8_t* text = nullptr;
    std::size_t n = 0;  // 0 at the stream's end
    std::optional<DecodedAhead> decoded;
};

class ReadAhead final {
  public:
    // Reads `stream` (which ReadsInParallel) in chunks of bufferSizes.chunk. Raises EOutOfMemory.
    explicit ReadAhead(TStream& stream);
    // Waits for the work under way (its failures dropped) and ends the thread.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Whether sharing the reading can help: the process may use more than one core.
    static bool Helps();

    // Starts the thread's next work: where `feed` is given, feeding it with the chunk read last,
    // which begins at `feedRaw` of the text; then reading the chunk at `readAt`, decoded ahead
    // from `skip` characters after its first line's start where the reading fed then (or, with
    // nothing to feed, now) wants it so.
    void Ask(Reading* feed, std::int64_t feedRaw, std::int64_t readAt,
             std::optional<unsigned> skip);
    // Waits for the feeding asked for; raises its failure.
    void WaitFed();
    // Waits for the chunk read; raises the failure of its read.
    const AheadChunk& WaitRead();
    // Waits for all that was asked, its failures dropped.
    void WaitIdle();

  private:
    void Run();
    void Feed();
    void ReadChunk();

    TStream& stream_;
    MemoryBlock text_;
    MemoryBlock decoded_;
    AheadChunk chunk_;
    Reading* feed_ = nullptr;
    std::int64_t feedRaw_ = 0;
    std::int64_t readAt_ = 0;
    std::optional<unsigned> skip_;
    std::exception_ptr fedFailure_;
    std::exception_ptr readFailure_;
    std::atomic<int> state_{0};  // see the states in read_ahead.cpp
    std::thread thread_;
};

// How many chunks of this process the reading took decoded ahead, for the tests.
std::uint64_t ChunksTakenAhead();
void NoteChunkTakenAhead();

}  // namespace b64pdf
