#include "extract/pass/passes.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>

#include "extract/pass/read_ahead.h"
#include "extract/pass/sizes.h"
#include "extract/pass/utf16_source.h"
#include "platform/memory.h"

namespace b64pdf {

namespace {

// Reads the text once, from `start` to its end, a chunk at a time, and feeds every reading (the
// URL-safe ones the chunk with "-" and "_" swapped for "+" and "/"). The readings stand in order
// of preference: once one has found what `scope` asks for, those after it stop. A lone reading in
// the standard alphabet that looks for no names, of a text that two threads can read at once,
// shares the work with the other core where one is free (`toDisk`: the documents are written to
// a disk, on a core of their own).
//
// Readings after the first that only count (`countersYield`) stop where the first is deep in a
// document: it wins when the document is whole, and the text from there on is then decoded once.
// Returns false where they stopped so and the first found nothing after all: their counts are
// then not to be trusted.
bool ReadOnce(TStream& text, std::int64_t start, std::initializer_list<Reading*> readings,
              Scope scope, RecentText* recent, bool toDisk, bool countersYield = false) {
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
    Reading& lead = **readings.begin();
    const auto leadAlone = [&] {
        return std::all_of(readings.begin() + 1, readings.end(),
                           [](const Reading* r) { return r->Stopped(); });
    };
    const bool anyUrlSafe = std::any_of(readings.begin(), readings.end(),
                                        [](const Reading* r) { return r->Mode().urlSafe; });
    std::int64_t raw = start;
    bool yielded = false;
    if (readings.size() == 1 && !anyUrlSafe && recent == nullptr && text.ReadsInParallel() &&
        SharedReading::Helps(toDisk)) {
        SharedReading shared(text, start, lead, stopLater);
        if (!shared.Run(raw)) return true;
    } else {
        MemoryBlock chunk(bufferSizes.chunk);
        std::unique_ptr<MemoryBlock> swapped;
        if (anyUrlSafe) swapped = std::make_unique<MemoryBlock>(bufferSizes.chunk);
        // The first reading, once alone, takes the chunks deep in a document decoded ahead, as
        // the shared reading's threads do: then each byte is classified once, as it is decoded.
        MemoryBlock decoded(base64::Decoder::OutputBound(bufferSizes.chunk));
        MemoryBlock unescaped(bufferSizes.chunk);
        std::optional<unsigned> skip;
        text.SetPosition(start);
        for (;;) {
            const std::size_t got = text.Read(chunk.Data(), bufferSizes.chunk);
            if (got == 0) break;
            if (swapped) SwapUrlSafeAlphabet(chunk.Data(), got, swapped->Data());
            // Names are read in the text as it stands, "-" and "_" included.
            if (recent) recent->Show(chunk.Data(), got, raw);
            const auto textOf = [&](const Reading& r) {
                return r.Mode().urlSafe ? swapped->Data() : chunk.Data();
            };
            std::optional<DecodedAhead> ahead;
            if (skip) ahead = DecodeAhead(textOf(lead), got, *skip, decoded, unescaped);
            for (Reading* r : readings)
                r->Feed(textOf(*r), got, raw, r == &lead && ahead ? &*ahead : nullptr);
            const std::optional<unsigned> wanted = lead.AheadWanted();
            if (wanted && countersYield && !leadAlone()) {
                for (Reading* r : readings)
                    if (r != &lead) r->Stop();
                yielded = true;
            }
            skip = leadAlone() ? wanted : std::nullopt;
            if (recent) recent->Keep();
            raw += static_cast<std::int64_t>(got);
            if (stopLater()) return !yielded || lead.Count() > 0;
        }
    }
    for (Reading* r : readings) {
        r->Finish(raw);
        stopLater();
    }
    return !yielded || lead.Count() > 0;
}

// A target as the readings see it: the same, but for the offsets it lists, which the readings
// count in the text and the target in the source (they differ for UTF-16 text).
class TextTarget final : public DocumentTarget {
  public:
    TextTarget(DocumentTarget& target, const TextSource& text) : target_(target), text_(text) {}

    TStream& Open(std::size_t index) override { return target_.Open(index); }
    void Drop(std::size_t index) override { target_.Drop(index); }
    void Done(std::size_t index, std::uint64_t size) override { target_.Done(index, size); }
    bool OnlyCounts() const override { return target_.OnlyCounts(); }
    bool WantsNames() const override { return target_.WantsNames() || target_.Lists(); }
    void Named(const std::string& name) override { target_.Named(name); }
    bool Lists() const override { return target_.Lists(); }
    bool WritesToDisk() const override { return target_.WritesToDisk(); }
    void Listed(const DocumentInfo& d) override {
        target_.Listed({d.size, text_.SourceOffset(d.offset), d.name});
    }

  private:
    DocumentTarget& target_;
    const TextSource& text_;
};

}  // namespace

std::size_t ReadPasses(TStream& source, DocumentTarget& outside, Scope scope) {
    TextSource text(source);
    TStream& stream = text.Stream();
    const std::int64_t start = stream.Position();
    TextTarget target(outside, text);
    const bool toDisk = target.WritesToDisk();

    // The text before each document, where its name is looked for.
    const bool names = target.WantsNames();
    std::optional<RecentText> recentText;
    if (names) recentText.emplace(&text);
    RecentText* const recent = names ? &*recentText : nullptr;

    // The standard alphabet's stretches: the one reading of nearly every source.
    Reading standard({true, false}, target, scope, recent);
    ReadOnce(stream, start, {&standard}, scope, recent, toDisk);
    if (standard.Count() > 0) return standard.Count();

    // No stretch holds a whole document. A text without "-" and "_" (the reading met every byte)
    // is read once more as one text, writing as it goes.
    if (!standard.MetJoiners()) {
        Reading whole({false, false}, target, scope, recent);
        ReadOnce(stream, start, {&whole}, scope, recent, toDisk);
        return whole.Count();
    }
    // Else one more reading serves three ways, in order of preference: the URL-safe stretches
    // write as they go, as they win whenever they hold a document; the whole text's readings in
    // either alphabet only count theirs. The first of those that found any reads the source once
    // more, writing. So nothing is set aside, and the source is read three times at most, but
    // where the whole text's readings stopped to let a document of the URL-safe stretches be
    // decoded alone and that document broke off: then they read it once more, a fourth time.
    Reading urlSafe({true, true}, target, scope, recent);
    CountingTarget counted;
    std::optional<Reading> wholeStandard, wholeUrlSafe;
    const auto whole = [&] {
        wholeStandard.emplace(ReadMode{false, false}, counted, scope);
        wholeUrlSafe.emplace(ReadMode{false, true}, counted, scope);
    };
    whole();
    const bool counts = ReadOnce(stream, start, {&urlSafe, &*wholeStandard, &*wholeUrlSafe},
                                 scope, recent, toDisk, true);
    if (urlSafe.Count() > 0) return urlSafe.Count();
    if (!counts) {
        whole();
        ReadOnce(stream, start, {&*wholeStandard, &*wholeUrlSafe}, scope, nullptr, toDisk);
    }
    for (const Reading* located : {&*wholeStandard, &*wholeUrlSafe}) {
        if (located->Count() == 0) continue;
        Reading writing(located->Mode(), target, scope, recent);
        ReadOnce(stream, start, {&writing}, scope, recent, toDisk);
        return writing.Count();
    }
    return 0;
}

}  // namespace b64pdf
