// One reading of the source: its text, split into stretches or taken whole, decoded with a given
// grouping, handed on stretch by stretch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "EncdDecd/decoder.h"
#include "extract/text_reader.h"
#include "platform/memory.h"
#include "platform/stream.h"

namespace b64pdf {

struct ReadMode {
    bool stretches = true;  // false: the whole source is one text, escapes and all
    bool urlSafe = false;   // "-" and "_" in place of "+" and "/"
};

// Where a pass stands at the start of a chunk: a pass made from it goes on from there exactly.
struct Checkpoint {
    std::int64_t raw = 0;  // the next source byte to read
    TextReader::State text;
    base64::Decoder decoder;
    bool inStretch = false;
    std::uint64_t decoded = 0;  // bytes decoded in the current stretch so far
};

class PassListener {
  public:
    virtual void OnChunk(const Checkpoint&) {}
    virtual void OnStretchStart(std::int64_t /*raw*/) {}
    // Base64 text of the current stretch (only when the pass does not decode).
    virtual void OnText(const std::uint8_t*, std::size_t, std::int64_t /*raw*/) {}
    // The next decoded bytes of the current stretch.
    virtual void OnDecoded(const std::uint8_t*, std::size_t) {}
    // The stretch ends before the source byte at `raw`.
    virtual void OnStretchEnd(std::int64_t /*raw*/) {}

    // Set by a listener that has seen enough: the pass returns at the next step.
    bool stop = false;

  protected:
    ~PassListener() = default;
};

class SourcePass final : TextSink {
  public:
    // Reads source bytes [from, to) (to < 0: to the end), dropping the first `skip` Base64
    // characters of each stretch.
    SourcePass(TStream& source, std::int64_t from, std::int64_t to, ReadMode mode, unsigned skip,
               bool decode = true);
    // Goes on from `at`, as the pass that made it would have.
    SourcePass(TStream& source, const Checkpoint& at, std::int64_t to, ReadMode mode);

    void Run(PassListener& listener);

    // Source bytes [raw, raw + n) that are at hand already, as this pass would read them (the
    // URL-safe alphabet swapped): read from there instead of the source.
    void UseWindow(const std::uint8_t* bytes, std::int64_t raw, std::size_t n);
    // The chunk read last, for UseWindow of another pass.
    const std::uint8_t* Chunk() const { return in_.Data(); }
    std::int64_t ChunkRaw() const { return chunkRaw_; }
    std::size_t ChunkSize() const { return chunkSize_; }

  private:
    bool Text(const std::uint8_t* text, std::size_t n, std::int64_t raw) override;
    bool Break(std::int64_t raw) override;
    bool Deliver(std::size_t n);
    std::size_t ReadAt(std::int64_t raw, std::size_t want);

    TStream& source_;
    std::int64_t to_;
    ReadMode mode_;
    unsigned skip_;
    bool decode_;
    Checkpoint at_;
    TextReader reader_;
    MemoryBlock in_;
    MemoryBlock out_;
    PassListener* listener_ = nullptr;
    std::int64_t chunkRaw_ = 0;
    std::size_t chunkSize_ = 0;
    const std::uint8_t* window_ = nullptr;
    std::int64_t windowRaw_ = 0;
    std::size_t windowSize_ = 0;
};

}  // namespace b64pdf
