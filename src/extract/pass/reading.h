// One way of reading the source's text, fed a chunk at a time: as stretches (escapes read) or as
// one text, in the standard alphabet or the URL-safe one. In each stretch it decodes the four
// groupings at once, hands the chosen one's bytes to the finder, and the finder's documents to
// the writer. A grouping chosen for the text it holds is, up to its first header, the text of a
// layer below (see Layer), read by a reading of its own that writes with the same writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "extract/pass/document_finder.h"
#include "extract/pass/document_writer.h"
#include "extract/pass/group_places.h"
#include "extract/pass/groupings.h"
#include "extract/names/recent_text.h"
#include "extract/pass/stretch_filter.h"
#include "extract/pass/text_reader.h"
#include "platform/memory.h"

namespace b64pdf {

struct ReadMode {
    bool stretches = true;  // false: the whole source is one text, escapes and all
    bool urlSafe = false;   // "-" and "_" in place of "+" and "/"
};

enum class Scope { First, All };

class Layer;

class Reading final : TextSink, DocumentEvents {
  public:
    // `recent`, when given, holds the text read last, in which each document's name is looked
    // for. A target that lists is told where each document's text begins.
    Reading(ReadMode mode, DocumentTarget& target, Scope scope, RecentText* recent = nullptr);
    // The reading of a layer's text, `depth` layers below the source, writing with `writer`; its
    // documents are listed at `origin`.
    Reading(DocumentWriter& writer, Scope scope, RecentText* recent, int depth, std::int64_t origin);
    ~Reading();
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    ReadMode Mode() const { return mode_; }
    // The next chunk of the text (in this reading's alphabet), at offset `raw`, and its bytes
    // decoded ahead where it is plain text. Returns false once the reading wants no more.
    bool Feed(const std::uint8_t* chunk, std::size_t n, std::int64_t raw,
              const DecodedAhead* ahead = nullptr, const StretchesAhead* looked = nullptr);
    // Whether a chunk that follows the next one is worth decoding ahead (deep in a document),
    // and from how many characters after its first line's start (see SharedReading).
    std::optional<unsigned> AheadWanted() const;
    // Where no chunk is worth decoding ahead: whether its stretches are worth looking at ahead,
    // and with what `layers` (see LookAhead).
    std::optional<bool> LookWanted() const {
        if (!mode_.stretches || stopped_) return std::nullopt;
        return layers_;
    }
    // The text has ended at `raw`.
    void Finish(std::int64_t raw);
    // Takes no more text.
    void Stop() { stopped_ = true; }
    bool Stopped() const { return stopped_; }

    std::size_t Count() const { return writer_.Count(); }
    // How many threads feed this reading (see DocumentWriter::SetReaders).
    void SetFeeders(unsigned threads) { writer_.SetReaders(threads); }
    // Whether a "-" or "_" stood in the text fed so far, for a reading in stretches.
    bool MetJoiners() const { return reader_.MetJoiners(); }

  private:
    // TextSink
    bool Text(const std::uint8_t* text, std::size_t n, std::int64_t raw) override;
    bool Break(std::int64_t raw) override;
    bool Joint(std::int64_t raw) override;
    bool EndStretch(bool atJoint);
    // DocumentEvents: the writer's, noting where each document begins.
    void Begin(std::uint64_t header) override;
    void Bytes(const std::uint8_t* bytes, std::size_t count) override {
        if (Enough()) return;
        if (confirmed_ && !writer_.HoldsHead(count)) ReleaseConfirmed();
        writer_.Bytes(bytes, count);
    }
    void Confirm(std::uint64_t length) override;
    void ReleaseConfirmed();
    void Complete() override;
    void CutOff() override;

    void Deliver(const std::uint8_t* bytes, std::size_t n);
    void OpenLayer();
    void ToLayer(std::uint64_t upTo);
    TextPut ToLayerText();
    void CloseLayer();
    std::size_t Gather(const std::uint8_t* text, std::size_t n, std::int64_t raw);
    ClearStretches Skippable(const std::uint8_t* chunk, std::size_t n, std::int64_t raw,
                             bool& joiners) const;
    // `layer`: the stretch may hold a layer's text.
    void StartDecoding(bool layer);
    void Flush();
    void Decode(const std::uint8_t* text, std::size_t n, std::int64_t raw);
    bool Enough() const { return scope_ == Scope::First && writer_.Count() > 0; }
    std::string NameBefore(std::uint64_t header);
    void List(bool stretchEnded);

    ReadMode mode_;
    std::unique_ptr<DocumentWriter> ownWriter_;  // the source's reading's; layers use it too
    DocumentWriter& writer_;
    DocumentTarget& target_;
    Scope scope_;
    const int depth_;
    // Whether a stretch's bytes may be a layer's text: in stretches only, above the deepest
    // layer. Read as one text, the source's encodings stand side by side in other groupings,
    // and the text of one would hide a document of another.
    const bool layers_;
    // A layer's reading: where its documents are listed.
    std::optional<std::int64_t> origin_;
    std::string layerName_;  // the name of the layer's document being found
    RecentText* recent_;
    std::int64_t nameFrom_ = 0;  // where the last document named began
    bool stopped_ = false;
    TextReader reader_;
    // Outside a stretch; gathering its first characters (first_), none decoded; or decoding them
    // and the rest of it in the groupings.
    enum class Stretch { Outside, Gathering, Decoding } stretch_ = Stretch::Outside;
    bool bothAlphabets_ = false;  // the stretch decoding holds "+" or "/"
    // Until then the stretch may go on in the other alphabet: the length of its document
    // confirmed waits here while an output that cannot be cut back holds its head unwritten.
    std::optional<std::uint64_t> confirmed_;
    // The first Base64 characters of a stretch wait here, with their text offsets, before its
    // groupings decode: most stretches of text that is no Base64 (words, numbers, names) end
    // before they fill it, and then a look at the characters tells whether any grouping could
    // show a header.
    static constexpr std::size_t kFirst = 128;
    std::uint8_t first_[kFirst] = {};
    std::int64_t firstRaw_[kFirst] = {};
    std::size_t firstCount_ = 0;
    Groupings groupings_;
    DocumentFinder finder_;
    ByteSink deliver_;
    // The layer of the stretch being decoded, when its chosen grouping holds text. The bytes of
    // that grouping handed on (from groupings_.ChosenFrom()) reach laneAt_; the layer has its
    // text up to layerAt_; piece_ holds those from pieceAt_ while the finder looks at them.
    std::unique_ptr<Layer> layer_;
    bool layerDone_ = false;  // the stretch's layer has ended: a header came
    std::uint64_t laneAt_ = 0;
    std::uint64_t layerAt_ = 0;
    const std::uint8_t* piece_ = nullptr;
    std::uint64_t pieceAt_ = 0;
    // The chunk being fed, where it was decoded ahead; the characters that a group began after
    // the first line's start in the last such chunk.
    const DecodedAhead* ahead_ = nullptr;
    const StretchesAhead* looked_ = nullptr;  // the chunk's stretches looked at ahead
    unsigned aheadSkip_ = 0;
    MemoryBlock batch_;  // pieces of the stretch being decoded, waiting (see BufferSizes::batch)
    std::size_t batched_ = 0;
    // For a listing: the group places of each grouping still open, and the documents not yet
    // told: done_ whole ones, then perhaps the one being found (begun_ in all).
    std::optional<std::array<GroupPlaces, Groupings::kCount>> places_;
    std::deque<DocumentInfo> found_;
    std::size_t begun_ = 0;
    std::size_t done_ = 0;
};

}  // namespace b64pdf
