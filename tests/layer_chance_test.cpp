// The look at a stretch's characters that rules a layer out without decoding it: it may let a
// stretch through that holds no layer, never the other way round.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "EncdDecd/decoder.h"
#include "EncdDecd/group.h"
#include "extract/layers/layer_chance.h"
#include "extract/layers/layer_watch.h"
#include "extract/pass/stretch_filter.h"
#include "support/base64_encoder.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Whether the layer's watch finds a run in any grouping of the characters: what the reading
// decides by decoding them.
bool WatchFindsLayer(const std::string& chars) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(chars.data());
    for (unsigned skip = 0; skip < 4; ++skip) {
        base64::Decoder decoder(skip);
        Bytes out(base64::Decoder::OutputBound(chars.size()) + 3);
        std::size_t n = decoder.Update(in, chars.size(), out.data());
        n += decoder.Finish(out.data() + n);
        LayerWatch watch;
        if (watch.Watch(out.data(), n)) return true;
    }
    return false;
}

// The characters of a stretch of one of the shapes that come near the rule's edges.
std::string MakeStretch(int shape, std::mt19937& rng) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const auto text = [&](std::size_t n) {
        Bytes bytes;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t b;
            do b = static_cast<std::uint8_t>(rng() % 128);
            while (!base64::kText[b]);
            bytes.push_back(b);
        }
        return bytes;
    };
    Bytes bytes;
    switch (shape) {
        case 0: {  // text long enough or just too short for a run, between random bytes
            bytes = test::RandomBody(pick(12), rng);
            const Bytes run = text(58 + pick(12));
            bytes.insert(bytes.end(), run.begin(), run.end());
            const Bytes after = test::RandomBody(pick(12), rng);
            bytes.insert(bytes.end(), after.begin(), after.end());
            break;
        }
        case 1: {  // a streamed DER structure, whose pieces of text join across their headers
            bytes = {0x30, 0x80, 0x24, 0x80};
            for (std::size_t k = 2 + pick(2); k > 0; --k) {
                const auto size = static_cast<std::uint8_t>(28 + pick(20));
                bytes.insert(bytes.end(), {0x04, 0x81, size});
                const Bytes piece = text(size);
                bytes.insert(bytes.end(), piece.begin(), piece.end());
            }
            bytes.insert(bytes.end(), {0, 0, 0, 0});
            break;
        }
        default: {  // characters mostly of value below 32, so that runs come and go
            std::string chars;
            const std::size_t n = 80 + pick(120);
            for (std::size_t i = 0; i < n; ++i)
                chars += kAlphabet[pick(4) != 0 ? pick(32) : pick(64)];
            return chars;
        }
    }
    std::string chars = test::EncodeBase64(bytes);
    while (!chars.empty() && chars.back() == '=') chars.pop_back();
    // Characters before the encoding shift it into another grouping.
    std::string lead;
    for (std::size_t k = pick(4); k > 0; --k) lead += kAlphabet[pick(64)];
    return lead + chars;
}

TEST(LayerChance, NeverRulesOutAStretchInWhichTheWatchFindsALayer) {
    std::mt19937 rng(20261217);
    int layers = 0, ruledOut = 0;
    for (int trial = 0; trial < 6000; ++trial) {
        const std::string chars = MakeStretch(trial % 3, rng);
        SCOPED_TRACE(chars);
        const bool layer = WatchFindsLayer(chars);
        layers += layer;
        // Fed in pieces, with separators between some of them, as the reading hands them on.
        LayerChance chance;
        for (std::size_t at = 0; at < chars.size();) {
            const std::size_t n = std::min<std::size_t>(chars.size() - at, 1 + rng() % 40);
            std::string piece = chars.substr(at, n);
            if (rng() % 3 == 0) piece += "\r\n";
            chance.Add(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
            at += n;
        }
        const auto* in = reinterpret_cast<const std::uint8_t*>(chars.data());
        ASSERT_EQ(chance.Possible(), MayHoldLayer(in, chars.size()));
        if (layer) {
            ASSERT_TRUE(chance.Possible());
        }
        ruledOut += !chance.Possible();
    }
    // Both sides of the rule were met often.
    EXPECT_GT(layers, 1000);
    EXPECT_GT(ruledOut, 1000);
}

TEST(LayerChance, RulesOutRandomTextAndShortStretches) {
    std::mt19937 rng(7);
    int possible = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        std::string chars = test::EncodeBase64(test::RandomBody(64 + rng() % 400, rng));
        while (chars.back() == '=') chars.pop_back();
        possible += MayHoldLayer(reinterpret_cast<const std::uint8_t*>(chars.data()), chars.size());
    }
    EXPECT_LT(possible, 20);

    const struct {
        std::string chars;
        bool possible;
    } cases[] = {
        {std::string(85, 'A'), false},  // too short to decode to a run
        {std::string(86, 'A'), true},
        {std::string(120, 'z'), false},  // every group begins above 0x7F
        {std::string(60, 'z') + "=" + std::string(60, 'z'), true},  // "=" is not ruled out
        {"xMIA" + std::string(120, 'z'), true},  // grouping 1 begins as DER
        {"xMIU" + std::string(120, 'z'), false},  // 0x30 0x85: no DER that holds text
        // Long stretches, their characters looked at in windows: a run across a window's edge.
        {std::string(480, 'z') + std::string(80, 'A') + std::string(100, 'z'), true},
        {std::string(480, 'z') + std::string(76, 'A') + std::string(100, 'z'), false},
        {std::string(2000, 'z') + std::string(77, 'f'), true},
    };
    for (const auto& c : cases) {
        const auto* chars = reinterpret_cast<const std::uint8_t*>(c.chars.data());
        EXPECT_EQ(MayHoldLayer(chars, c.chars.size()), c.possible) << c.chars;
    }
}

}  // namespace
}  // namespace b64pdf
