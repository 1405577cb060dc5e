// Writes the documents that a finder reports, as the finder reports them: nothing past a document
// ever reaches its output.
//
// Bytes up to a document's first trailer are written as they come (an output that cannot be cut
// back holds the first headHold of them first, so that a cut-off document of that size leaves no
// trace there). Bytes after a trailer are held back until a later trailer claims them or the
// document ends without them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "extract/outputs/async_writer.h"
#include "extract/pass/document_finder.h"
#include "extract/pass/hold_buffer.h"
#include "platform/stream.h"

namespace b64pdf {

// A document found: its size, where its Base64 text begins in the text read, and the file name
// that the text before it gives (made safe; empty when none).
struct DocumentInfo {
    std::uint64_t size = 0;
    std::int64_t offset = 0;
    std::string name;
};

// Told each document of a listing, in order, as soon as it is whole and the place where its
// text begins is known.
using ListingSink = std::function<void(const DocumentInfo&)>;

// Where documents go.
class DocumentTarget {
  public:
    // The stream for document `index` (0 for the first), asked for when it begins. Asked again
    // for the same index after a cut-off one. The document is written at the stream's position.
    virtual TStream& Open(std::size_t index) = 0;
    // Document `index` was cut off; its stream holds none of it.
    virtual void Drop(std::size_t /*index*/) {}
    // Document `index` is written whole: `size` bytes.
    virtual void Done(std::size_t /*index*/, std::uint64_t /*size*/) {}
    // Whether the target only counts the documents: their bytes go nowhere, so that none is
    // held back in memory or in the temporary directory, and Open is never asked.
    virtual bool OnlyCounts() const { return false; }
    // Whether the target wants each document's name (see Named).
    virtual bool WantsNames() const { return false; }
    // The file name (made safe) that the text before the document about to begin gives it;
    // empty when none. Told just before Open, when the target wants names.
    virtual void Named(const std::string& /*name*/) {}
    // Whether the target lists the documents: each is told to Listed, in order, once whole and
    // once the place where its text begins is known (which the reading then keeps track of).
    virtual bool Lists() const { return false; }
    virtual void Listed(const DocumentInfo& /*document*/) {}
    // Whether the documents go into files on a disk: writing them then takes a core of its own
    // (see AsyncWriter), and the reading shares no core with it.
    virtual bool WritesToDisk() const { return false; }

  protected:
    ~DocumentTarget() = default;
};

// Holds the document being written. Invariant: written_ <= confirmed_ <= received_ once a trailer
// is seen, and the bytes [written_, received_) are in held_; before it, [written_, received_) are
// held only for an output that cannot be cut back.
class DocumentWriter final : public DocumentEvents {
  public:
    explicit DocumentWriter(DocumentTarget& target)
        : target_(target), counting_(target.OnlyCounts()) {}

    void Begin(std::uint64_t header) override;
    void Bytes(const std::uint8_t* bytes, std::size_t count) override;
    void Confirm(std::uint64_t length) override;
    void Complete() override;
    void CutOff() override;

    // Whether `more` bytes of a document's head would still wait in memory, none of it written:
    // into an output that cannot be cut back, before a trailer is confirmed.
    bool HoldsHead(std::size_t more) const;

    DocumentTarget& Target() const { return target_; }
    // How many threads read the text and feed this writer; a document begun from here on is
    // written by a thread of its own only where a core is free for it beside them, or where its
    // output may wait for a reader (a pipe).
    void SetReaders(unsigned readers) { readers_ = readers; }
    // Documents written whole so far, and the size of the last one.
    std::size_t Count() const { return count_; }
    std::uint64_t LastSize() const { return lastSize_; }

  private:
    void Write(const std::uint8_t* bytes, std::size_t count);
    void WriteHeld(std::uint64_t upTo);
    void Release();

    DocumentTarget& target_;
    const bool counting_;  // no stream: the bytes are counted, none written or held
    std::size_t count_ = 0;
    std::uint64_t lastSize_ = 0;

    unsigned readers_ = 1;
    TStream* stream_ = nullptr;
    std::unique_ptr<AsyncWriter> writer_;
    bool canCutBack_ = false;
    std::int64_t start_ = 0;       // the stream's position at the document's first byte
    std::uint64_t received_ = 0;   // document bytes the finder handed on
    std::uint64_t confirmed_ = 0;  // the length the finder has confirmed so far
    std::uint64_t written_ = 0;    // document bytes handed to the stream's writer
    bool trailerSeen_ = false;
    HoldBuffer held_;
};

}  // namespace b64pdf
