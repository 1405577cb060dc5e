// The four groupings of one stretch's Base64 characters: groups of four counted from its first,
// second, third or fourth character. The document's own encoding begins at a group, so other
// text that stands in the stretch before it (an unquoted file name, the word "base64") shifts it
// into another grouping. All four decode until one shows a "%PDF-" header; the grouping whose
// first header begins first (by bit: 6 times the characters that it drops plus 8 times the
// header's decoded offset) is chosen, and from then on only it decodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "EncdDecd/decoder.h"
#include "extract/hold_buffer.h"
#include "platform/memory.h"

namespace b64pdf {

class Groupings {
  public:
    static constexpr unsigned kCount = 4;

    Groupings();

    // A new stretch: every grouping decodes from its start again.
    void Reset();
    // Decodes the next text of the stretch in every grouping that still decodes, and hands the
    // chosen grouping's bytes from its header on, as far as they are decoded, to `put`.
    void Update(const std::uint8_t* text, std::size_t n, const ByteSink& put);
    // The stretch has ended: decodes the short last group of each grouping and hands on the rest.
    void Finish(const ByteSink& put);

    // The chosen grouping, once no other one can show a header that begins earlier.
    std::optional<unsigned> Chosen() const { return chosen_; }
    // Where the chosen grouping's header stands in its decoded bytes.
    std::uint64_t ChosenHeader() const { return lanes_[*chosen_]->header.value_or(0); }

  private:
    // Decoded bytes kept from the last call, where a header may begin that the next one completes.
    static constexpr std::size_t kSeam = 8;

    // One grouping. Invariant: buffer[kSeam - kept, kSeam + fresh) are its decoded bytes
    // [decoded - kept - fresh, decoded); no header begins before `searched` but `header`.
    struct Lane {
        base64::Decoder decoder;
        MemoryBlock buffer;
        std::size_t kept = 0;
        std::size_t fresh = 0;
        std::uint64_t decoded = 0;
        std::optional<std::uint64_t> header;  // offset of its first "%PDF-"
        std::uint64_t searched = 0;

        explicit Lane(unsigned skip);
        std::uint8_t* Fresh() const { return buffer.Data() + kSeam; }
        const std::uint8_t* View() const { return buffer.Data() + kSeam - kept; }
        std::uint64_t ViewStart() const { return decoded - kept - fresh; }
        void Decoded(std::size_t n);
        void LookForHeader();
    };

    template <class Decode>
    void Step(const Decode& decode, bool final, const ByteSink& put);
    void Choose(bool final, const ByteSink& put);

    std::array<std::optional<Lane>, kCount> lanes_;
    std::optional<unsigned> chosen_;
    // The grouping whose header begins first so far, before it is chosen, and its bytes from the
    // header on.
    std::optional<unsigned> best_;
    HoldBuffer bestBytes_;
};

}  // namespace b64pdf
