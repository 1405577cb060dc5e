// The reading of a text shared by two threads, the caller's and one of its own. The chunks go to
// them in turn: each thread reads its chunk, decodes it ahead where it is plain Base64 text (only
// characters of the alphabet and separators, or escapes of them) deep in a document, or else looks
// at its stretches ahead (see LookAhead), waits for its turn and feeds the reading with it,
// then reads its next chunk while the other thread feeds. A chunk is read, decoded and handed on
// by the core that read it, from that core's cache: moving 256 KiB from one core to the other
// costs about as much as reading it from the page cache. The reading is fed by one thread at a
// time, in the text's order; a failure counts only once its chunk's turn comes, as it would for
// one thread.
//
// A thread that waits for its turn longer than twice the quickest chunk took takes the late chunk
// over, unless its owner is feeding it already: it reads the chunk itself and feeds it, and the
// owner drops its copy. So a thread that the system put aside (on a busy machine) holds the other
// up no longer than that, and the run costs about what one thread's would.
//
// The decoding ahead guesses where a group begins: at the first line's start in the chunk (its
// first `skip` characters passed over), since lines of Base64 text hold whole groups. Only the
// reading can tell whether the guess holds (Groupings::UpdateAhead); where it does not, the
// decoded bytes are dropped and the chunk is read as any other.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include "EncdDecd/decoder.h"
#include "extract/pass/stretch_filter.h"
#include "extract/pass/text_reader.h"
#include "platform/memory.h"
#include "platform/stream.h"

namespace b64pdf {

class Reading;

// The decoded bytes of a plain chunk text[0..n) from text[from] on: the chunk as read, or where
// it holds escapes of characters and separators, the chunk from its first escape on with those
// replaced (see Unescape).
struct DecodedAhead {
    const std::uint8_t* source;  // the chunk as read
    PlainText plain;             // the text, and the chunk's bytes before it and that it stands for
    std::size_t from;
    unsigned skip;  // the characters passed over after the first line's start to reach `from`
    const std::uint8_t* bytes;
    std::size_t count;
    base64::Carry carry;  // the characters of the incomplete last group
    base64::Kernel kernel;
    bool plusOrSlash;  // the chunk holds "+" or "/"
};

// The chunk text[0..n) decoded into `decoded` (room for OutputBound(n) bytes) for a reading that
// wants it so (`skip`: see Reading::AheadWanted), where it is plain, or plain once its escapes
// are replaced in `unescaped` (room for n bytes); none where it is not.
std::optional<DecodedAhead> DecodeAhead(const std::uint8_t* text, std::size_t n, unsigned skip,
                                        MemoryBlock& decoded, MemoryBlock& unescaped);

class SharedReading final {
  public:
    // Whether the readings say they want no more.
    using StopCheck = std::function<bool()>;

    // Reads `stream` (which ReadsInParallel) from `start` on for `reading`, in chunks of
    // bufferSizes.chunk. Raises EOutOfMemory.
    SharedReading(TStream& stream, std::int64_t start, Reading& reading, StopCheck stop);
    ~SharedReading();
    SharedReading(const SharedReading&) = delete;
    SharedReading& operator=(const SharedReading&) = delete;

    // Whether sharing the reading can help: the process may use a core for each thread, and one
    // more where the documents are written to a disk (by a thread of their own: there writing
    // takes about as long as reading and decoding). Elsewhere the documents are written by the
    // thread that feeds the reading, unless a third core is free or the output is a pipe (see
    // DocumentWriter::SetReaders).
    static bool Helps(bool toDisk);

    // Reads to the text's end, or until the reading wants no more (false). `end`: the offset
    // where the text read ends. Raises the failure of the first chunk whose turn met one.
    bool Run(std::int64_t& end);

  private:
    // One thread's chunk: its text, its decoded bytes, the failure of its read.
    struct Lane {
        MemoryBlock text;
        MemoryBlock decoded;
        MemoryBlock unescaped;
        std::size_t n = 0;
        std::optional<DecodedAhead> ahead;
        std::optional<StretchesAhead> looked;
        std::exception_ptr failure;
        Lane();
    };

    // Where a chunk stands, in the mark of slot chunk % kMarks (the chunk's number shifted left
    // by two, or its stage): open, owned (its owner reads it or waits for its turn), being fed by
    // its owner, or taken over by the other thread.
    enum Stage : std::uint64_t { kOpen, kOwned, kFeeding, kTaken };
    static constexpr std::int64_t kMarks = 4;
    static std::uint64_t MarkOf(std::int64_t chunk, Stage stage) {
        return static_cast<std::uint64_t>(chunk) << 2 | stage;
    }

    void Work(unsigned thread);
    // Moves the chunk's mark from one stage to another; false where it stood elsewhere.
    bool Move(std::int64_t chunk, Stage from, Stage to);
    // What the reading wants done ahead with a chunk: decoded (see Reading::AheadWanted), or its
    // stretches looked at (see Reading::LookWanted).
    struct Wanted {
        std::optional<unsigned> skip;
        std::optional<bool> look;
    };
    void ReadChunk(Lane& lane, std::int64_t chunk, const Wanted& wanted);
    // Feeds the chunk whose turn it is and passes the turn on, `wanted` set for this thread's
    // next chunk; false where the run ends there.
    bool Feed(Lane& lane, std::int64_t chunk, Wanted* wanted = nullptr);
    void End(bool stopped, std::int64_t at, std::exception_ptr failure = nullptr);
    // Waits for the turn of `chunk`, taking the other thread's late chunk over (read into
    // `spare`); returns the turn, or kEnded.
    std::int64_t WaitTurn(std::int64_t chunk, Lane& spare);
    // Takes over the other thread's chunk `turn` where it is not being fed; false where it is.
    bool TakeOver(std::int64_t turn, Lane& spare);
    void PassTurn(std::int64_t turn);

    TStream& stream_;
    const std::int64_t start_;
    Reading& reading_;
    StopCheck stop_;
    // Each thread's chunk, and the lane it reads a chunk taken over into.
    std::array<Lane, 2> lanes_, spares_;
    Wanted wanted_;  // for the first chunk of each thread
    std::array<std::atomic<std::uint64_t>, kMarks> marks_;
    // The quickest whole chunk read and decoded ahead so far, in nanoseconds.
    std::atomic<std::int64_t> quickest_;
    // For each thread (by the parity of its chunks): a chunk of its was taken over, and it has
    // not fed one of its own since.
    std::array<std::atomic<bool>, 2> behind_{};
    // The chunk to be fed next, or kEnded; the run's outcome, set once before kEnded.
    std::atomic<std::int64_t> turn_{1};
    std::mutex mutex_;
    std::condition_variable turned_;
    bool stopped_ = false;
    std::int64_t end_ = 0;
    std::exception_ptr failure_;
};

// For the tests: the threads take a late chunk over as built, never, or as soon as they wait.
enum class TakingOver { kAsBuilt, kNever, kAtOnce };
void SetTakingOver(TakingOver taking);

// How many chunks of this process the readings took decoded ahead, for the tests.
std::uint64_t ChunksTakenAhead();
void NoteChunkTakenAhead();

}  // namespace b64pdf
