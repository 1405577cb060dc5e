// The look at a chunk's stretches that tells how far they may be passed over: stretch by stretch
// without the reader, it must tell what the stretch watch fed by the reader tells, wherever the
// chunk is cut and whatever stands in it (spelled headers split by separators or by the chunk's
// edge, runs that may decode to a layer's text, padding, escapes, runs of "-" and "_"); and
// made ahead, without the stretch the chunk goes on, the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "EncdDecd/group.h"
#include "extract/pass/passes.h"
#include "extract/pass/reading.h"
#include "extract/pass/stretch_filter.h"
#include "extract/pass/text_reader.h"
#include "support/base64_encoder.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int64_t kRaw = 1000;

const std::uint8_t* Data(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// What the stretch watch, fed by the reader, tells of chunk[0..n): how far the stretches are
// clear, and whether one that is not ended.
struct Watched {
    std::size_t to = 0;
    bool stopped = false;
};

Watched Watch(const std::string& chunk, std::size_t n, const TextReader::State& state,
              const std::string& open, bool layers) {
    StretchWatch watch(Data(open), open.size(), layers);
    TextReader reader(state);
    Watched watched;
    watched.stopped = !reader.Read(Data(chunk), n, kRaw, watch);
    const auto to = watch.ClearTo();
    watched.to = to && *to > kRaw ? static_cast<std::size_t>(*to - kRaw) : 0;
    return watched;
}

// Text of the pieces that decide: stretches short and long, spellings of a header whole or split
// by a separator, runs of characters of value below 32 long enough for a layer, a DER start,
// separators, joints, other bytes, padding and escapes.
std::string RandomText(std::mt19937& rng, std::size_t pieces) {
    static const char* const kSpelled[] = {"JVBERi", "VQREYt", "lUERGL"};
    static const std::string kOther[] = {"\n",  "\r\n",    " ",     "\t",    std::string(1, '\0'),
                                         "-",   "_",       "--",    ",",     "\"",
                                         ".",   "\x80",    "=",     "==",    "\\/",
                                         "\\n", "\\u002B", "&#43;", "&#13;", "&amp;",
                                         "\\"};
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const auto chars = [&](std::size_t n, std::size_t values) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += kAlphabet[pick(values)];
        return s;
    };
    std::string text;
    for (std::size_t k = 0; k < pieces; ++k) {
        switch (pick(8)) {
            case 0:
            case 1:
                text += chars(1 + pick(40), 64);
                break;
            case 2: {
                std::string spelled = kSpelled[pick(3)];
                if (pick(2)) spelled.insert(1 + pick(5), pick(2) ? "\n" : "\r\n");
                text += spelled;
                break;
            }
            case 3:  // mostly characters of value below 32, long enough for a layer's run
                text += pick(4) ? chars(80 + pick(40), 32) : chars(80 + pick(40), 64);
                break;
            case 4:  // a DER structure's start
                text += "MI" + chars(1, 20) + chars(85 + pick(10), 64);
                break;
            default:
                text += kOther[pick(std::size(kOther))];
        }
        if (pick(3) == 0) text += pick(2) ? "\n" : "-";
    }
    return text;
}

TEST(ClearPrefix, TellsWhatTheWatchFedByTheReaderTellsAndWhereToLookAgain) {
    std::mt19937 rng(23);
    // Chunks passed over in part, and looked at again after a stretch that is not clear: the
    // comparison is not all zeros.
    int passed = 0;
    int resumed = 0;
    int taken = 0;  // a look ahead passed over stretches
    for (int round = 0; round < 20000; ++round) {
        const std::string chunk = RandomText(rng, 1 + rng() % 12);
        // The stretch the chunk goes on: its first characters, now and then the first half of
        // a spelling or of a DER start.
        std::string open;
        switch (rng() % 4) {
            case 0:
                break;
            case 1:
                open = std::string(kAlphabet).substr(rng() % 40, rng() % 24);
                break;
            default:
                open = std::string(rng() % 100, 'A') + (rng() % 2 ? "JVB" : "MI");
        }
        TextReader::State state;
        state.last = static_cast<std::uint8_t>(rng() % 2 ? 'Q' : (rng() % 2 ? '\n' : '-'));
        state.afterPad = rng() % 8 == 0;
        state.joiners = rng() % 2 == 0;
        const bool layers = rng() % 4 != 0;
        bool joiners = false;
        const ClearStretches clear = ClearPrefix(Data(chunk), chunk.size(), kRaw, state, Data(open),
                                                 open.size(), layers, joiners);
        // The look at the stretches after the first, made ahead (and one made for the other
        // `layers`, which is not taken), tells the same.
        for (const bool lookLayers : {layers, !layers}) {
            const StretchesAhead ahead = LookAhead(Data(chunk), chunk.size(), lookLayers);
            bool aheadJoiners = false;
            const ClearStretches looked =
                ClearPrefix(Data(chunk), chunk.size(), kRaw, state, Data(open), open.size(),
                            layers, aheadJoiners, &ahead);
            ASSERT_EQ(looked.to, clear.to) << testing::PrintToString(chunk);
            ASSERT_EQ(looked.next, clear.next) << testing::PrintToString(chunk);
            ASSERT_EQ(aheadJoiners, joiners) << testing::PrintToString(chunk);
            taken += lookLayers == layers && ahead.scan.rest > 0 && clear.to > ahead.scan.rest;
        }
        const std::size_t to = clear.to;
        ASSERT_EQ(to, Watch(chunk, chunk.size(), state, open, layers).to)
            << "chunk " << testing::PrintToString(chunk) << " open " << open << " last "
            << int{state.last} << " layers " << layers;
        // Where the look starts again: past the end of the stretch that is not clear, and one
        // byte into what follows.
        if (clear.next > 0) {
            ASSERT_GT(clear.next, to + 1);
            EXPECT_FALSE(base64::kPlain[Data(chunk)[clear.next - 2]]);
            const Watched before = Watch(chunk, clear.next, state, open, layers);
            EXPECT_TRUE(before.stopped && before.to == to) << testing::PrintToString(chunk);
            ++resumed;
        }
        // The "-" and "_" up to there are told, and none that did not stand.
        const bool stood = state.joiners || chunk.find_first_of("-_") != std::string::npos;
        const bool before =
            state.joiners || chunk.substr(0, to).find_first_of("-_") != std::string::npos;
        EXPECT_TRUE(joiners ? stood : !before) << testing::PrintToString(chunk);
        passed += to > 0;
    }
    EXPECT_GT(passed, 2000);
    EXPECT_GT(resumed, 2000);
    EXPECT_GT(taken, 2000);
}

// A stretch that may hold a layer (here a DER start) is read alone, and the look starts again
// after it: what follows in the chunk, a document's stretch among it, is read as it stands.
TEST(ClearPrefix, AfterAStretchThatMayHoldALayerTheRestOfTheChunkIsReadAsItStands) {
    const std::string encoded = test::EncodeBase64(test::MakeDocument(2000, 3));
    const std::string layer = "MIA" + std::string(100, 'z');
    const std::string texts[] = {
        layer + "-" + encoded,
        "word-" + layer + "_" + encoded,
        "ab-cd\n" + layer + "-x-" + encoded + "-tail",
        layer + "-" + layer + "--" + encoded,
    };
    for (const std::string& text : texts) {
        for (const std::size_t chunk :
             {text.size(), std::size_t{7}, std::size_t{64}, std::size_t{200}}) {
            CountingTarget counted;
            Reading reading({true, false}, counted, Scope::First);
            for (std::size_t at = 0; at < text.size(); at += chunk)
                reading.Feed(Data(text) + at, std::min(chunk, text.size() - at),
                             static_cast<std::int64_t>(at));
            reading.Finish(static_cast<std::int64_t>(text.size()));
            EXPECT_EQ(reading.Count(), 1u) << "chunk " << chunk << ": " << text.substr(0, 60);
        }
    }
}

}  // namespace
}  // namespace b64pdf
