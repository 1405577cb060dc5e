// The reading of a text shared by two threads, the caller's and a helper of its own. The caller
// alone feeds the reading, every chunk in the text's order. The helper claims the chunks ahead
// of the caller, reads each into a slot of its own and decodes it ahead where it is plain Base64
// text (only characters of the alphabet and separators); the caller takes a claimed chunk from
// its slot, and reads a chunk itself where none claimed it yet. Where a chunk the helper claimed
// is not ready in time (the system gave the helper's core to another program), the caller takes
// it over and reads it itself: the caller never waits on a thread that does not run, so a busy
// machine costs no more than one thread would. A failure counts only once the caller comes to
// its chunk, as it would for one thread.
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
#include "platform/memory.h"
#include "platform/stream.h"

namespace b64pdf {

class Reading;

// The decoded bytes of a plain chunk text[0..n) from text[from] on.
struct DecodedAhead {
    const std::uint8_t* text;  // the chunk
    std::size_t n;
    std::size_t from;
    unsigned skip;  // the characters passed over after the first line's start to reach `from`
    const std::uint8_t* bytes;
    std::size_t count;
    base64::Carry carry;  // the characters of the incomplete last group
    base64::Kernel kernel;
    bool plusOrSlash;  // the chunk holds "+" or "/"
};

class SharedReading final {
  public:
    // Whether the readings say they want no more.
    using StopCheck = std::function<bool()>;

    // Reads `stream` (which ReadsInParallel) from `start` on for `reading`, in chunks of
    // bufferSizes.chunk. Raises EOutOfMemory.
    SharedReading(TStream& stream, std::int64_t start, Reading& reading, StopCheck stop);
    SharedReading(const SharedReading&) = delete;
    SharedReading& operator=(const SharedReading&) = delete;

    // Whether sharing the reading can help: the process may use a core for each thread, and one
    // more where the documents are written to a disk (by a thread of their own).
    static bool Helps(bool toDisk);

    // Reads to the text's end, or until the reading wants no more (false). `end`: the offset
    // where the text read ends. Raises the failure of the first chunk that met one.
    bool Run(std::int64_t& end);

  private:
    // A chunk read: its text, its decoded bytes, the failure of its read.
    struct Lane {
        MemoryBlock text;
        MemoryBlock decoded;
        std::size_t n = 0;
        std::optional<DecodedAhead> ahead;
        std::exception_ptr failure;
        Lane();
    };
    // A helper's slot: free, claimed for `chunk` (being read), ready, or taken over by the
    // caller (the helper still reads into it, and frees it when done).
    enum class SlotState { kFree, kClaimed, kReady, kTakenOver };
    struct Slot {
        Lane lane;
        std::atomic<std::int64_t> chunk{0};  // set by the helper before its claim
        std::atomic<SlotState> state{SlotState::kFree};
    };

    void Help();
    // The caller's chunk `chunk`: from the helper's slot where it is ready in time, else read by
    // the caller; false where the run ends there.
    bool Next(std::int64_t chunk);
    // The helper's slot claimed for `chunk`.
    Slot* SlotOf(std::int64_t chunk);
    bool AwaitReady(Slot& slot);
    void ReadChunk(Lane& lane, std::int64_t chunk, std::optional<unsigned> skip);
    // Feeds the chunk; false where the run ends there.
    bool Feed(Lane& lane, std::int64_t chunk);
    void End(bool stopped, std::int64_t at, std::exception_ptr failure = nullptr);
    void FreeSlot(Slot& slot);

    TStream& stream_;
    const std::int64_t start_;
    Reading& reading_;
    StopCheck stop_;
    Lane own_;
    std::array<Slot, 2> slots_;
    // The first chunk that neither thread claimed yet; a thread claims it by moving it on.
    std::atomic<std::int64_t> unclaimed_{1};
    // From the reading, for the helper: the `skip` of its guesses, or -1 for no decoding ahead.
    std::atomic<int> skip_{-1};
    std::atomic<bool> over_{false};
    // The helper sleeps here while both its slots wait for the caller.
    std::mutex mutex_;
    std::condition_variable freed_;
    // The helper's quickest chunk so far, in nanoseconds: the caller waits twice as long for a
    // claimed chunk before it reads the chunk itself.
    std::atomic<std::int64_t> quickest_;
    bool stopped_ = false;
    std::int64_t end_ = 0;
    std::exception_ptr failure_;
};

// For the tests, how the threads share the chunks: as built; the helper reads every chunk but
// the first and the caller always waits for it (so each chunk the helper can decode ahead is
// decoded ahead); or the caller takes over every claimed chunk not ready the moment it looks.
enum class Sharing { kAsBuilt, kHelperReadsAll, kCallerTakesOver };
void SetSharing(Sharing sharing);

// How many chunks of this process the readings took decoded ahead, for the tests.
std::uint64_t ChunksTakenAhead();
void NoteChunkTakenAhead();

}  // namespace b64pdf
