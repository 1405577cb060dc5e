#include "extract/copy.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "extract/sizes.h"
#include "extract/utf16_source.h"
#include "platform/errors.h"
#include "platform/memory.h"

namespace b64pdf {

namespace {

// Reads the text once, from `start` to its end, a chunk at a time, and feeds every reading (the
// URL-safe ones the chunk with "-" and "_" swapped for "+" and "/"). The readings stand in order
// of preference: once one has found what `scope` asks for, those after it stop.
// Returns whether the text holds "-" or "_", without which no text is read in the URL-safe
// alphabet.
bool ReadOnce(TStream& text, std::int64_t start, std::initializer_list<Reading*> readings,
              Scope scope, RecentText* recent) {
    const auto stopLater = [&] {
        bool found = false;
        for (Reading* r : readings) {
            if (found) r->Stop();
            found = found || r->Count() > 0;
            if (found && scope == Scope::First) r->Stop();
        }
        return std::all_of(readings.begin(), readings.end(),
                           [](const Reading* r) { return r->Stopped(); });
    };
    const bool anyUrlSafe = std::any_of(readings.begin(), readings.end(),
                                        [](const Reading* r) { return r->Mode().urlSafe; });
    MemoryBlock chunk(kChunk);
    std::unique_ptr<MemoryBlock> swapped;
    if (anyUrlSafe) swapped = std::make_unique<MemoryBlock>(kChunk);
    text.SetPosition(start);
    std::int64_t raw = start;
    bool urlSafeChars = false;
    for (;;) {
        const std::size_t got = text.Read(chunk.Data(), kChunk);
        if (got == 0) break;
        urlSafeChars = urlSafeChars || std::memchr(chunk.Data(), '-', got) != nullptr ||
                       std::memchr(chunk.Data(), '_', got) != nullptr;
        if (swapped) SwapUrlSafeAlphabet(chunk.Data(), got, swapped->Data());
        // Names are read in the text as it stands, "-" and "_" included.
        if (recent) recent->Show(chunk.Data(), got, raw);
        for (Reading* r : readings)
            r->Feed(r->Mode().urlSafe ? swapped->Data() : chunk.Data(), got, raw);
        if (recent) recent->Keep();
        raw += static_cast<std::int64_t>(got);
        if (stopLater()) return urlSafeChars;
    }
    for (Reading* r : readings) {
        r->Finish(raw);
        stopLater();
    }
    return urlSafeChars;
}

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

class NullTarget final : public DocumentTarget {
  public:
    TStream& Open(std::size_t) override { return null_; }

  private:
    NullStream null_;
};

// Documents set aside in one anonymous temporary file, in order, until it is known whether they
// are the ones to write. Invariant: the file holds the documents done, `end_` bytes in all, and
// the one being written after them; names_ holds the name of each one begun, when names are
// wanted.
class SetAside final : public DocumentTarget {
  public:
    explicit SetAside(bool names) : names_(names) {}

    bool WantsNames() const override { return names_; }
    void Named(const std::string& name) override { pending_ = name; }
    TStream& Open(std::size_t) override {
        if (!file_) file_ = TFileStream::CreateTemporary();
        file_->SetPosition(end_);
        return *file_;
    }
    void Done(std::size_t, std::uint64_t size) override {
        sizes_.push_back(size);
        if (names_) nameOf_.push_back(pending_);
        end_ += static_cast<std::int64_t>(size);
    }

    // Writes the documents to `target`, as if found now.
    void CopyTo(DocumentTarget& target) {
        MemoryBlock block(kWriteBlock);
        if (file_) file_->SetPosition(0);
        for (std::size_t i = 0; i < sizes_.size(); ++i) {
            if (target.WantsNames()) target.Named(names_ ? nameOf_[i] : std::string());
            TStream& out = target.Open(i);
            for (std::uint64_t left = sizes_[i]; left > 0;) {
                const auto n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, block.Size()));
                if (file_->Read(block.Data(), n) != n)
                    throw EReadError("Cannot read the temporary file of the documents set aside");
                out.WriteBuffer(block.Data(), n);
                left -= n;
            }
            target.Done(i, sizes_[i]);
        }
    }

  private:
    bool names_;
    std::unique_ptr<TFileStream> file_;
    std::int64_t end_ = 0;
    std::vector<std::uint64_t> sizes_;
    std::string pending_;  // the name of the document being written
    std::vector<std::string> nameOf_;
};

struct Outcome {
    std::size_t count = 0;
    std::vector<DocumentInfo> found;  // with offsets in the source, for a listing
};

Outcome Extract(TStream& source, DocumentTarget& target, Scope scope, bool listing) {
    TextSource text(source);
    TStream& stream = text.Stream();
    const std::int64_t start = stream.Position();
    const auto outcome = [&](const Reading& r) {
        Outcome o{r.Count(), {}};
        // The last entry may be that of a document that turned out cut off.
        for (std::size_t i = 0; i < r.Count() && i < r.Found().size(); ++i)
            o.found.push_back(
                {r.Found()[i].size, text.SourceOffset(r.Found()[i].offset), r.Found()[i].name});
        return o;
    };

    // The text before each document, where its name is looked for.
    const bool names = listing || target.WantsNames();
    std::optional<RecentText> recentText;
    if (names) recentText.emplace(text);
    RecentText* const recent = names ? &*recentText : nullptr;

    // The standard alphabet's stretches: the one reading of nearly every source.
    Reading standard({true, false}, target, scope, listing, recent);
    const bool urlSafeChars = ReadOnce(stream, start, {&standard}, scope, recent);
    if (standard.Count() > 0) return outcome(standard);

    // No stretch holds a whole document. One more reading serves the other ways at once: the
    // URL-safe stretches write where they go; the whole text's documents are set aside until it
    // is known that no URL-safe stretch holds one. A text without "-" and "_" is not read in the
    // URL-safe alphabet at all.
    SetAside asideStandard(names), asideUrlSafe(names);
    NullTarget listed;
    const auto aside = [&](SetAside& a) -> DocumentTarget& {
        if (listing) return listed;
        return a;
    };
    Reading urlSafe({true, true}, target, scope, listing, recent);
    Reading wholeStandard({false, false}, aside(asideStandard), scope, listing, recent);
    Reading wholeUrlSafe({false, true}, aside(asideUrlSafe), scope, listing, recent);
    if (urlSafeChars)
        ReadOnce(stream, start, {&urlSafe, &wholeStandard, &wholeUrlSafe}, scope, recent);
    else
        ReadOnce(stream, start, {&wholeStandard}, scope, recent);
    if (urlSafe.Count() > 0) return outcome(urlSafe);
    for (auto [reading, set] :
         {std::pair{&wholeStandard, &asideStandard}, std::pair{&wholeUrlSafe, &asideUrlSafe}}) {
        if (reading->Count() == 0) continue;
        if (!listing) set->CopyTo(target);
        return outcome(*reading);
    }
    return {};
}

class SingleTarget final : public DocumentTarget {
  public:
    explicit SingleTarget(TStream& output) : output_(output) {}
    TStream& Open(std::size_t) override { return output_; }

  private:
    TStream& output_;
};

}  // namespace

std::size_t ExtractDocuments(TStream& source, DocumentTarget& target, Scope scope) {
    return Extract(source, target, scope, false).count;
}

bool CopyDocument(TStream& source, TStream& output) {
    SingleTarget target(output);
    return ExtractDocuments(source, target, Scope::First) > 0;
}

std::vector<DocumentInfo> ListDocuments(TStream& source) {
    NullTarget target;
    return Extract(source, target, Scope::All, true).found;
}

}  // namespace b64pdf
