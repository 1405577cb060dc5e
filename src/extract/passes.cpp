#include "extract/passes.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>

#include "extract/sizes.h"
#include "extract/utf16_source.h"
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

}  // namespace

std::size_t ReadPasses(TStream& source, DocumentTarget& target, Scope scope,
                       const ListingSink& list) {
    TextSource text(source);
    TStream& stream = text.Stream();
    const std::int64_t start = stream.Position();
    ListingSink listed;
    if (list)
        listed = [&](const DocumentInfo& d) {
            list({d.size, text.SourceOffset(d.offset), d.name});
        };

    // The text before each document, where its name is looked for.
    const bool names = list || target.WantsNames();
    std::optional<RecentText> recentText;
    if (names) recentText.emplace(&text);
    RecentText* const recent = names ? &*recentText : nullptr;

    // The standard alphabet's stretches: the one reading of nearly every source.
    Reading standard({true, false}, target, scope, listed, recent);
    const bool urlSafeChars = ReadOnce(stream, start, {&standard}, scope, recent);
    if (standard.Count() > 0) return standard.Count();

    // No stretch holds a whole document. A text without "-" and "_" is read once more as one
    // text, writing as it goes.
    if (!urlSafeChars) {
        Reading whole({false, false}, target, scope, listed, recent);
        ReadOnce(stream, start, {&whole}, scope, recent);
        return whole.Count();
    }
    // Else one more reading serves three ways, in order of preference: the URL-safe stretches
    // write as they go, as they win whenever they hold a document; the whole text's readings in
    // either alphabet only count theirs. The first of those that found any reads the source once
    // more, writing. So nothing is set aside, and the source is read three times at most.
    CountingTarget counted;
    Reading urlSafe({true, true}, target, scope, listed, recent);
    Reading wholeStandard({false, false}, counted, scope);
    Reading wholeUrlSafe({false, true}, counted, scope);
    ReadOnce(stream, start, {&urlSafe, &wholeStandard, &wholeUrlSafe}, scope, recent);
    if (urlSafe.Count() > 0) return urlSafe.Count();
    for (const Reading* located : {&wholeStandard, &wholeUrlSafe}) {
        if (located->Count() == 0) continue;
        Reading writing(located->Mode(), target, scope, listed, recent);
        ReadOnce(stream, start, {&writing}, scope, recent);
        return writing.Count();
    }
    return 0;
}

}  // namespace b64pdf
