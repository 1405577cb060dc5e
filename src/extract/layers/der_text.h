// The text that a DER structure (a CMS message: a signed mail, a signed file) carries: the
// contents of its OCTET STRINGs. A signer that streams cuts its content into pieces of a
// constructed OCTET STRING, each with a few bytes of structure before it; those bytes would end
// the Base64 text that runs across them, so the pieces are joined here, and every other byte of
// the structure is left out. Bytes that do not begin as a DER SEQUENCE pass through unchanged,
// and so does the rest of a structure that turns out not to be DER.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace b64pdf {

// Where the text of a layer goes, piece by piece.
using TextPut = std::function<void(const std::uint8_t*, std::size_t)>;

// Invariant: while reading the structure, depth_ frames are open, each ending at end (or at its
// end-of-contents, when indefinite); `at_` bytes have been taken.
class DerText {
  public:
    // Hands the text that bytes[0..n), the next ones, hold to `put`.
    void Feed(const std::uint8_t* bytes, std::size_t n, const TextPut& put);

    // During a call of `put`: the offset among the bytes fed of the first byte it is given.
    std::uint64_t At() const { return at_; }

    // Put between two strings that are not pieces of one: it ends any Base64 text.
    static constexpr std::uint8_t kBreak = 0x01;

  private:
    enum class State { Start, Tag, TagMore, Length, LengthMore, Content, Plain };
    struct Frame {
        std::uint64_t end = 0;  // 0: indefinite
        bool octets = false;    // a constructed OCTET STRING: its pieces join
    };
    static constexpr int kMaxDepth = 24;

    void Byte(std::uint8_t b, const TextPut& put);
    void Header(bool indefinite, std::uint64_t length, const TextPut& put);
    void EndContent(const TextPut& put);
    void AfterElement(const TextPut& put);
    void Close(const TextPut& put);
    void GiveUp(std::uint8_t b, const TextPut& put);
    void GiveUp(const TextPut& put);
    bool InOctets() const { return depth_ > 0 && frames_[depth_ - 1].octets; }

    State state_ = State::Start;
    std::uint64_t at_ = 0;
    std::uint8_t tag_ = 0;
    std::uint64_t length_ = 0;
    int lengthBytes_ = 0;
    std::uint64_t left_ = 0;  // content bytes still to come
    bool copy_ = false;       // the content is text
    Frame frames_[kMaxDepth];
    int depth_ = 0;
};

}  // namespace b64pdf
