// The four groupings of one stretch's Base64 characters: groups of four counted from its first,
// second, third or fourth character. The document's own encoding begins at a group, so other
// text that stands in the stretch before it (an unquoted file name, the word "base64") shifts it
// into another grouping. All four decode until one shows a "%PDF-" header; the grouping whose
// first header begins first (by bit: 6 times the characters that it drops plus 8 times the
// header's decoded offset) is chosen, and from then on only it decodes.
//
// Where the stretch may hold a layer, each grouping's bytes before its header are also watched
// for text (see LayerWatch): a grouping whose filter run ends before any grouping's header
// begins (by bit, as above) is chosen as well, and its bytes are the text of the layer below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "EncdDecd/decoder.h"
#include "extract/pass/hold_buffer.h"
#include "extract/pass/read_ahead.h"
#include "extract/layers/layer_watch.h"
#include "platform/memory.h"

namespace b64pdf {

class Groupings {
  public:
    static constexpr unsigned kCount = 4;

    // `layers`: the groupings' bytes may be the text of a layer.
    explicit Groupings(bool layers);

    // A new stretch: every grouping decodes from its start again. `layers`: its bytes may be a
    // layer's text, as far as its characters tell (see LayerChance); none for groupings without
    // layers.
    void Reset(bool layers);
    // Decodes the next text of the stretch in every grouping that still decodes, and hands the
    // chosen grouping's bytes from its header on, as far as they are decoded, to `put`.
    void Update(const std::uint8_t* text, std::size_t n, const ByteSink& put);
    // The same for text[0..n), a plain chunk whose characters from `ahead.from` on were decoded
    // ahead: those bytes are taken where the chosen grouping's group begins there. Returns, once
    // a grouping is chosen, how many characters after `ahead.from` its next group begins: 0 when
    // the bytes were taken.
    std::optional<unsigned> UpdateAhead(const std::uint8_t* text, std::size_t n,
                                        const DecodedAhead& ahead, const ByteSink& put);
    // The stretch has ended: decodes the short last group of each grouping and hands on the rest.
    void Finish(const ByteSink& put);

    // The chosen grouping, once no other one can show a header or a run that ends earlier.
    std::optional<unsigned> Chosen() const { return chosen_; }
    // Where the bytes handed on begin in the chosen grouping's decoded bytes: at its header, or
    // a few bytes before the end of what was decoded when it was chosen for its layer.
    std::uint64_t ChosenFrom() const { return from_; }
    // The chosen grouping's bytes are a layer's text: its watch hands the text on.
    bool ChosenLayer() const { return chosen_ && lanes_[*chosen_]->run.has_value(); }
    LayerWatch& ChosenWatch() { return lanes_[*chosen_]->watch; }
    // How far the chosen grouping's watch has read its bytes: where the text handed on to the
    // layer from now on begins.
    std::uint64_t ChosenWatched() const { return watched_; }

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
        LayerWatch watch;
        std::optional<std::uint64_t> run;  // offset just past its run, before any header

        // Where its header begins or its run ends, by bit; none yet.
        std::optional<std::uint64_t> Mark(unsigned skip) const;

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

    const bool layers_;
    bool watching_ = false;  // the stretch's bytes are watched for a layer's text
    std::array<std::optional<Lane>, kCount> lanes_;
    std::optional<unsigned> chosen_;
    std::uint64_t from_ = 0;
    std::uint64_t watched_ = 0;
    // The grouping whose mark comes first so far, before it is chosen, and its bytes from where
    // they will be handed on.
    std::optional<unsigned> best_;
    HoldBuffer bestBytes_;
};

}  // namespace b64pdf
