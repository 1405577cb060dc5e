// The reading of stretches meets every "-" and "_" of the text, wherever the chunks are cut and
// whatever escapes and skipped stretches stand around them: on that alone rests the choice of
// reading the text again in the URL-safe alphabet.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "extract/pass/passes.h"
#include "extract/pass/reading.h"

namespace b64pdf {
namespace {

// Texts of the bytes that matter here: Base64 characters, separators, the starts of escapes and
// what follows them, padding, and now and then a "-" or "_".
std::string RandomText(std::mt19937& rng, bool joiner) {
    static const std::string kBytes = "AZaz09+/=\r\n \\&#xu;2BDFrnt\"<>.,:";
    std::string text(rng() % 600, ' ');
    for (char& c : text) c = kBytes[rng() % kBytes.size()];
    // Long runs of plain text, as in a document's stretch, and spelled words around them.
    if (rng() % 2) text.insert(rng() % (text.size() + 1), std::string(rng() % 400, 'Q'));
    if (joiner && !text.empty()) {
        const std::size_t at = rng() % text.size();
        text[at] = rng() % 2 ? '-' : '_';
        // Often right behind a backslash, where an escape takes it along.
        if (at > 0 && rng() % 2) text[at - 1] = '\\';
    }
    return text;
}

TEST(Joiners, TheReadingMeetsEveryDashAndUnderscoreWhereverTheChunksAreCut) {
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomText(rng, round % 2 == 0);
        const bool holds = text.find_first_of("-_") != std::string::npos;
        const std::size_t chunk = 1 + rng() % 70;
        CountingTarget counted;
        Reading reading({true, false}, counted, Scope::All);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        for (std::size_t at = 0; at < text.size(); at += chunk)
            reading.Feed(bytes + at, std::min(chunk, text.size() - at),
                         static_cast<std::int64_t>(at));
        reading.Finish(static_cast<std::int64_t>(text.size()));
        ASSERT_EQ(reading.MetJoiners(), holds) << "chunk " << chunk << ": " << text;
    }
}

}  // namespace
}  // namespace b64pdf
