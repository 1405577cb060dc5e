// Writes the documents that a finder reports, in one pass: nothing past a document ever reaches
// its output.
//
// Bytes up to a document's first trailer are written as they come (an output that cannot be cut
// back holds the first kHeadHold of them first, so that a cut-off document of that size leaves no
// trace). Bytes after a trailer are held back until a later trailer claims them: in memory while
// they are few, else they are decoded again from the source when claimed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "extract/async_writer.h"
#include "extract/document_finder.h"
#include "extract/source_pass.h"
#include "platform/memory.h"
#include "platform/stream.h"

namespace b64pdf {

inline constexpr std::size_t kHeadHold = 16 << 20;
inline constexpr std::size_t kTailHold = 4 << 20;

// Where documents go.
class DocumentTarget {
  public:
    // The stream for document `index` (0 for the first), asked for when it begins. Asked again
    // for the same index after a cut-off one.
    virtual TStream& Open(std::size_t index) = 0;
    // Document `index` was cut off; its stream holds none of it.
    virtual void Drop(std::size_t /*index*/) {}
    // Document `index` is written whole: `size` bytes.
    virtual void Done(std::size_t /*index*/, std::uint64_t /*size*/) {}

  protected:
    ~DocumentTarget() = default;
};

// Bytes held back, in one block that grows up to a limit.
class HeldBytes {
  public:
    HeldBytes() = default;
    ~HeldBytes();
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    // Raises EOutOfMemory when the block cannot grow; `limit` bounds its growth.
    void Append(const std::uint8_t* bytes, std::size_t count, std::size_t limit);
    void DropFront(std::size_t count);
    void Release();
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Decodes bytes [from, to) of the current stretch again, from a checkpoint at or before `from`,
// and hands them to `put`.
using Replay =
    std::function<void(const Checkpoint& at, std::uint64_t from, std::uint64_t to,
                       const std::function<void(const std::uint8_t*, std::size_t)>& put)>;

class DocumentWriter final : public DocumentEvents {
  public:
    DocumentWriter(DocumentTarget& target, Replay replay);
    ~DocumentWriter();

    // The pass stands at `at`: a point to decode from again while nothing is held back.
    void OfferCheckpoint(const Checkpoint& at);

    void Begin(std::uint64_t header) override;
    void Bytes(const std::uint8_t* bytes, std::size_t count) override;
    void Confirm(std::uint64_t length) override;
    void Complete() override;
    void CutOff() override;

    // Documents written whole so far.
    std::size_t Count() const { return count_; }
    // Where the last one begun stands in its stretch's decoded bytes.
    std::uint64_t Header() const { return header_; }

  private:
    void Write(const std::uint8_t* bytes, std::size_t count);
    void Hold(const std::uint8_t* bytes, std::size_t count);
    void WriteHeld(std::uint64_t upTo);
    void Release();

    DocumentTarget& target_;
    Replay replay_;
    std::size_t count_ = 0;

    // The document being written.
    TStream* stream_ = nullptr;
    std::unique_ptr<AsyncWriter> writer_;
    bool canCutBack_ = false;
    std::int64_t start_ = 0;  // the stream's position at the document's first byte
    std::uint64_t header_ = 0;
    std::uint64_t received_ = 0;  // document bytes received
    std::uint64_t written_ = 0;   // document bytes written
    bool trailerSeen_ = false;
    // The bytes [written_, received_), while they fit; once they do not, decoded again from
    // `restart_` when claimed.
    HeldBytes held_;
    bool spilled_ = false;
    std::optional<Checkpoint> current_;
    std::optional<Checkpoint> restart_;
};

}  // namespace b64pdf
