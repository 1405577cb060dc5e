#include "extract/copy.h"

#include <optional>

#include "EncdDecd/group.h"
#include "extract/document_finder.h"
#include "extract/locate.h"
#include "extract/source_pass.h"
#include "extract/utf16_source.h"

namespace b64pdf {

namespace {

class WritingPass;

// Where the group that yields decoded byte `target` of a stretch begins: its index among the
// stretch's Base64 characters (the skipped ones counted) and its source offset. Groups yield one
// byte, plus one for each of their last two characters that is not "=".
class GroupLocator final : public PassListener {
  public:
    GroupLocator(unsigned skip, std::uint64_t target) : skip_(skip), target_(target) {}

    void OnText(const std::uint8_t* text, std::size_t n, std::int64_t raw) override {
        for (std::size_t i = 0; i < n && !stop; ++i) {
            const std::uint8_t c = text[i];
            if (base64::kValue[c] == base64::kForeign) continue;
            if (index_++ < skip_) continue;
            if (inGroup_ == 0) group_ = {index_ - 1, raw + static_cast<std::int64_t>(i)};
            if (inGroup_ >= 2 && c != base64::kPad) ++yield_;
            if (++inGroup_ < 4) continue;
            if (target_ < decoded_ + yield_) stop = true;
            decoded_ += yield_;
            inGroup_ = 0, yield_ = 1;
        }
    }
    void OnStretchEnd(std::int64_t) override { stop = true; }

    struct Place {
        std::uint64_t index = 0;
        std::int64_t raw = 0;
    };
    Place Found() const { return group_; }

  private:
    unsigned skip_;
    std::uint64_t target_;
    std::uint64_t index_ = 0, decoded_ = 0;
    unsigned inGroup_ = 0, yield_ = 1;
    Place group_;
};

// Looks for the first whole document of a stretch without writing it.
class Probe final : public PassListener, DocumentEvents {
  public:
    Probe() : finder_(*this, false) {}
    void OnDecoded(const std::uint8_t* bytes, std::size_t n) override { finder_.Feed(bytes, n); }
    void OnStretchEnd(std::int64_t) override {
        finder_.EndStretch();
        stop = true;
    }
    std::optional<std::uint64_t> Header() const { return found_; }

  private:
    void Begin(std::uint64_t header) override { header_ = header; }
    void Bytes(const std::uint8_t*, std::size_t) override {}
    void Confirm(std::uint64_t) override {}
    void Complete() override {
        found_ = header_;
        stop = true;
    }
    void CutOff() override {}

    DocumentFinder finder_;
    std::uint64_t header_ = 0;
    std::optional<std::uint64_t> found_;
};

// Hands on decoded bytes [from, to) of a stretch, counted from a checkpoint.
class RangeCollector final : public PassListener {
  public:
    RangeCollector(std::uint64_t at, std::uint64_t from, std::uint64_t to,
                   const std::function<void(const std::uint8_t*, std::size_t)>& put)
        : offset_(at), from_(from), to_(to), put_(put) {}
    void OnDecoded(const std::uint8_t* bytes, std::size_t n) override {
        const std::uint64_t start = offset_, end = offset_ + n;
        offset_ = end;
        const std::uint64_t a = std::max(start, from_), b = std::min(end, to_);
        if (a < b) put_(bytes + (a - start), static_cast<std::size_t>(b - a));
        if (end >= to_) stop = true;
    }
    void OnStretchEnd(std::int64_t) override { stop = true; }

  private:
    std::uint64_t offset_, from_, to_;
    const std::function<void(const std::uint8_t*, std::size_t)>& put_;
};

// The extraction of one call: the searches in each reading mode, and the passes they make.
class Extraction {
  public:
    Extraction(TextSource& text, DocumentTarget& target, Scope scope, bool wantOffsets)
        : text_(text),
          source_(text.Stream()),
          target_(target),
          scope_(scope),
          wantOffsets_(wantOffsets) {}

    void Run() {
        const std::int64_t start = source_.Position();
        // Stretches first, in either alphabet: a source read as one text finds a document that
        // is none where characters of the other alphabet cut the text into pieces.
        for (const bool stretches : {true, false}) {
            for (const bool urlSafe : {false, true})
                if (Search({stretches, urlSafe}, start)) return;
        }
    }

    std::size_t Written() const { return written_; }
    const std::vector<DocumentInfo>& Found() const { return found_; }

  private:
    friend class WritingPass;

    // One reading of the source in `mode`; read as one text, then its shifted groupings when the
    // grouping as given holds no document. True when it wrote any.
    bool Search(ReadMode mode, std::int64_t start);
    // The grouping of [from, to) whose first whole document begins earliest, if any.
    std::optional<unsigned> BestShift(ReadMode mode, std::int64_t from, std::int64_t to,
                                      const SourcePass* window);
    GroupLocator::Place Locate(ReadMode mode, std::int64_t from, unsigned skip,
                               std::uint64_t decoded);
    bool Enough() const { return scope_ == Scope::First && written_ > 0; }

    TextSource& text_;
    TStream& source_;
    DocumentTarget& target_;
    Scope scope_;
    bool wantOffsets_;
    std::size_t written_ = 0;
    std::vector<DocumentInfo> found_;
};

// A pass that writes the documents it finds in grouping `skip` of [from, to). With `shifted`, a
// stretch that holds no document as given is tried in its other three groupings.
class WritingPass final : PassListener, DocumentTarget {
  public:
    WritingPass(Extraction& x, ReadMode mode, std::int64_t from, std::int64_t to, unsigned skip,
                bool shifted)
        : x_(x),
          mode_(mode),
          skip_(skip),
          shifted_(shifted),
          writer_(*this,
                  [this](const Checkpoint& at, std::uint64_t a, std::uint64_t b,
                         const std::function<void(const std::uint8_t*, std::size_t)>& put) {
                      RangeCollector collect(at.decoded, a, b, put);
                      SourcePass(x_.source_, at, -1, mode_).Run(collect);
                  }),
          finder_(writer_, x.scope_ == Scope::All),
          pass_(x.source_, from, to, mode, skip) {}

    void Run(const SourcePass* window) {
        if (window != nullptr)
            pass_.UseWindow(window->Chunk(), window->ChunkRaw(), window->ChunkSize());
        pass_.Run(*this);
    }

  private:
    // DocumentTarget: the caller's, counting the documents and noting where each begins.
    // The writer counts the documents of this pass; the caller's index counts them all.
    TStream& Open(std::size_t) override { return x_.target_.Open(x_.written_); }
    void Drop(std::size_t) override { x_.target_.Drop(x_.written_); }
    void Done(std::size_t, std::uint64_t size) override {
        if (x_.wantOffsets_) {
            const auto place = x_.Locate(mode_, stretchStart_, skip_, writer_.Header());
            x_.found_.push_back({size, x_.text_.SourceOffset(place.raw)});
        }
        x_.target_.Done(x_.written_++, size);
    }

    // PassListener
    void OnChunk(const Checkpoint& at) override { writer_.OfferCheckpoint(at); }
    void OnStretchStart(std::int64_t raw) override {
        stretchStart_ = raw;
        decoded_ = 0;
        before_ = writer_.Count();
    }
    void OnDecoded(const std::uint8_t* bytes, std::size_t n) override {
        decoded_ += n;
        finder_.Feed(bytes, n);
        if (x_.Enough()) stop = true;
    }
    void OnStretchEnd(std::int64_t raw) override {
        finder_.EndStretch();
        // A stretch that decodes to fewer bytes than a header and a trailer take holds no
        // document in any grouping ("=" at its end may give another grouping a byte or two more).
        if (shifted_ && writer_.Count() == before_ && decoded_ + 2 >= 2 * kMarkerSize) {
            // A short stretch lies in the chunk at hand: the other groupings read it from there.
            const SourcePass* window = stretchStart_ >= pass_.ChunkRaw() ? &pass_ : nullptr;
            if (const auto best = x_.BestShift(mode_, stretchStart_, raw, window))
                WritingPass(x_, mode_, stretchStart_, raw, *best, false).Run(window);
        }
        if (x_.Enough()) stop = true;
    }

    Extraction& x_;
    ReadMode mode_;
    unsigned skip_;
    bool shifted_;
    DocumentWriter writer_;
    DocumentFinder finder_;
    SourcePass pass_;
    std::int64_t stretchStart_ = 0;
    std::uint64_t decoded_ = 0;
    std::size_t before_ = 0;
};

GroupLocator::Place Extraction::Locate(ReadMode mode, std::int64_t from, unsigned skip,
                                       std::uint64_t decoded) {
    GroupLocator locator(skip, decoded);
    SourcePass(source_, from, -1, mode, 0, false).Run(locator);
    return locator.Found();
}

std::optional<unsigned> Extraction::BestShift(ReadMode mode, std::int64_t from, std::int64_t to,
                                              const SourcePass* window) {
    std::optional<unsigned> best;
    std::uint64_t bestIndex = UINT64_MAX;
    for (unsigned skip = 1; skip < 4; ++skip) {
        Probe probe;
        SourcePass pass(source_, from, to, mode, skip);
        if (window != nullptr)
            pass.UseWindow(window->Chunk(), window->ChunkRaw(), window->ChunkSize());
        pass.Run(probe);
        if (!probe.Header()) continue;
        const std::uint64_t index = Locate(mode, from, skip, *probe.Header()).index;
        if (index < bestIndex) {
            best = skip;
            bestIndex = index;
        }
    }
    return best;
}

bool Extraction::Search(ReadMode mode, std::int64_t start) {
    const std::size_t before = written_;
    WritingPass(*this, mode, start, -1, 0, mode.stretches).Run(nullptr);
    if (written_ > before || mode.stretches) return written_ > before;
    if (const auto best = BestShift(mode, start, -1, nullptr))
        WritingPass(*this, mode, start, -1, *best, false).Run(nullptr);
    return written_ > before;
}

class SingleTarget final : public DocumentTarget {
  public:
    explicit SingleTarget(TStream& output) : output_(output) {}
    TStream& Open(std::size_t) override { return output_; }

  private:
    TStream& output_;
};

// Takes every byte and keeps none. Nothing written needs taking back, so it counts as an output
// that can be cut back: the writer then holds nothing in memory for it.
class NullStream final : public TStream {
  public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t count) override { return count; }
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
    void SetSize(std::int64_t) override {}
    bool CanCutBack() override { return true; }
};

class ListingTarget final : public DocumentTarget {
  public:
    TStream& Open(std::size_t) override { return null_; }

  private:
    NullStream null_;
};

}  // namespace

std::size_t ExtractDocuments(TStream& source, DocumentTarget& target, Scope scope) {
    TextSource text(source);
    Extraction extraction(text, target, scope, false);
    extraction.Run();
    return extraction.Written();
}

bool CopyDocument(TStream& source, TStream& output) {
    SingleTarget target(output);
    return ExtractDocuments(source, target, Scope::First) > 0;
}

std::vector<DocumentInfo> ListDocuments(TStream& source) {
    TextSource text(source);
    ListingTarget target;
    Extraction extraction(text, target, Scope::All, true);
    extraction.Run();
    return extraction.Found();
}

}  // namespace b64pdf
