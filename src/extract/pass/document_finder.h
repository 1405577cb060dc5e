// Finds documents in the decoded bytes of one stretch as they arrive, chunk by chunk.
//
// A document runs from a "%PDF-" through the last "%%EOF" that follows its first "%%EOF" and
// comes before the next "%PDF-", and through the one end-of-line marker (CR LF, LF or CR) right
// after that trailer: a signed file's byte ranges cover it. A "%PDF-" without a "%%EOF" after it
// in the stretch is a cut-off document.
#pragma once

#include <cstddef>
#include <cstdint>

namespace b64pdf {

// What a finder tells about a document, in this order: Begin, then Bytes and Confirm in any mix,
// then Complete or CutOff.
class DocumentEvents {
  public:
    // A document begins at `header`, an offset in the stretch's decoded bytes.
    virtual void Begin(std::uint64_t header) = 0;
    // Its next bytes, from the header on, without gaps. Those past the last confirmed end may
    // still turn out not to belong to it.
    virtual void Bytes(const std::uint8_t* bytes, std::size_t count) = 0;
    // The document holds at least its first `length` bytes.
    virtual void Confirm(std::uint64_t length) = 0;
    // The document ends at its last confirmed length.
    virtual void Complete() = 0;
    // The document has no trailer: none of it is a document.
    virtual void CutOff() = 0;

  protected:
    ~DocumentEvents() = default;
};

class DocumentFinder {
  public:
    // `all`: after a document, go on to the next one in the stretch; otherwise stop looking.
    DocumentFinder(DocumentEvents& events, bool all) : events_(events), all_(all) {}

    void Feed(const std::uint8_t* bytes, std::size_t count);
    // The stretch has ended; the finder is ready for the next one. `open`: the text may go on past
    // the end in another alphabet, so a document that runs to the end is not known whole.
    void EndStretch(bool open = false);

  private:
    enum class State { SeekHeader, SeekTrailer, AfterTrailer, Done };

    void OnMarker(std::uint64_t at, bool isHeader);
    void BeginAt(std::uint64_t at);
    void PassUpTo(std::uint64_t to);
    void SettleLineEnd();
    void ScanMarkers(const std::uint8_t* bytes, std::size_t count, std::uint64_t base,
                     std::size_t starts);

    DocumentEvents& events_;
    const bool all_;
    State state_ = State::SeekHeader;
    std::uint64_t header_ = 0;  // the document's first byte
    std::uint64_t end_ = 0;     // one past its last confirmed byte
    std::uint64_t passed_ = 0;  // bytes handed on up to here
    // The end-of-line marker after the last trailer: how far it is settled.
    enum class LineEnd { Settled, First, AfterCr } lineEnd_ = LineEnd::Settled;

    // The chunk being fed and the last bytes before it, where a marker may begin that this
    // chunk completes.
    const std::uint8_t* chunk_ = nullptr;
    std::uint64_t chunkStart_ = 0;
    std::uint64_t fed_ = 0;
    std::uint8_t tail_[8] = {};
    std::size_t tailSize_ = 0;
};

}  // namespace b64pdf
