// Finds the document in decoded bytes that arrive chunk by chunk, by the rule of LocateDocument,
// and passes on the bytes that may belong to it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace b64pdf {

class ByteSink {
  public:
    virtual void Put(const std::uint8_t* bytes, std::size_t count) = 0;

  protected:
    ~ByteSink() = default;
};

class DocumentScanner {
  public:
    // Takes the next `count` decoded bytes. Hands `sink` (if any) every byte from the header on,
    // up to the next document's header: the document and, after its last trailer so far, bytes
    // that a later trailer may still claim.
    void Feed(const std::uint8_t* bytes, std::size_t count, ByteSink* sink);

    // A header and a trailer after it have been seen.
    bool Found() const { return state_ >= State::AfterTrailer; }
    // The next document's header has been seen: no later byte can change the result.
    bool Complete() const { return state_ == State::Complete; }

    // Offsets in the decoded bytes: the document's first byte, and one past its last trailer.
    std::uint64_t HeaderOffset() const { return header_; }
    std::uint64_t End() const { return end_; }
    std::uint64_t Length() const { return end_ - header_; }

  private:
    enum class State { SeekHeader, SeekTrailer, AfterTrailer, Complete };

    // A marker beginning at offset `at`.
    void OnMarker(std::uint64_t at, bool isHeader);
    void Scan(const std::uint8_t* bytes, std::size_t count, std::uint64_t base, std::size_t starts);

    State state_ = State::SeekHeader;
    std::uint64_t header_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t limit_ = UINT64_MAX;  // the next document's header
    std::uint64_t fed_ = 0;             // bytes taken so far
    std::uint64_t passed_ = 0;          // from the header on: bytes handed on so far
    // The last bytes taken, where a marker may begin that the next chunk completes.
    std::uint8_t tail_[8] = {};
    std::size_t tailSize_ = 0;
};

}  // namespace b64pdf
