// A chunk whose escapes are replaced by what they stand for reads as the chunk itself: the same
// characters, in one piece, where the copy holds no special byte; and the copy refuses every text
// that the reader would read otherwise (a stretch ended, padding).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "EncdDecd/decoder.h"
#include "EncdDecd/group.h"
#include "extract/pass/text_reader.h"

namespace b64pdf {
namespace {

// What a reader hands on: the characters, separators left out, and the ends of stretches.
class Collected final : public TextSink {
  public:
    bool Text(const std::uint8_t* text, std::size_t n, std::int64_t) override {
        for (std::size_t i = 0; i < n; ++i)
            if (base64::kValue[text[i]] != base64::kForeign)
                characters += static_cast<char>(text[i]);
        return true;
    }
    bool Break(std::int64_t) override {
        ++ends;
        return true;
    }
    bool Joint(std::int64_t) override {
        ++ends;
        return true;
    }

    std::string characters;
    int ends = 0;
};

// Lines of characters between escapes of line breaks and characters (JSON's and XML's, which
// encoders write), now and then another escape, padding or another byte, and the text cut
// anywhere, inside an escape too.
std::string RandomText(std::mt19937& rng) {
    static const char* const kEscapes[] = {"\\r\\n", "\\n", "\\t", "\\/", "\\u002B", "\\u000a",
                                           "&#13;&#10;", "&#xD;&#xA;", "&#10;", "&#9;", "&#x2F;",
                                           "&#43;"};
    static const char* const kOthers[] = {"\\\"", "\\u003D", "&#61;", "&amp;", "=", "\\u002D",
                                          "\"", "&#", "\\"};
    std::string text;
    while (text.size() < 300) {
        text.append(rng() % 40, "QRSTabc019+/"[rng() % 12]);
        text += rng() % 30 == 0 ? kOthers[rng() % std::size(kOthers)]
                                : kEscapes[rng() % std::size(kEscapes)];
        if (rng() % 4 == 0) text += "\r\n";
    }
    text.resize(rng() % text.size());
    return text;
}

Collected Read(const std::uint8_t* text, std::size_t n) {
    Collected sink;
    TextReader reader;
    reader.Read(text, n, 0, sink);
    return sink;
}

TEST(Unescape, TheCopyReadsAsTheTextItStandsFor) {
    std::mt19937 rng(23);
    int copies = 0, cutOff = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string source = RandomText(rng);
        const auto* text = reinterpret_cast<const std::uint8_t*>(source.data());
        std::string copy(source.size(), '\0');
        auto* to = reinterpret_cast<std::uint8_t*>(copy.data());
        const auto size = Unescape(text, source.size(), to);
        const Collected read = Read(text, source.size());
        if (!size) {
            // Refused: the text ends a stretch, or holds padding, an escaped one too.
            ++refused;
            EXPECT_TRUE(read.ends > 0 || read.characters.find('=') != std::string::npos)
                << source;
            continue;
        }
        ASSERT_LE(size->used, source.size());
        ASSERT_LE(size->count, size->used);
        const base64::KernelInfo& kernel = base64::ActiveKernel();
        if (kernel.findSpecial(to, size->count) != size->count) continue;
        ++copies;
        // The bytes of the text that the copy stands for read as the copy does, and a reader
        // takes the copy, then the rest of the text, as it takes the whole text.
        const Collected original = Read(text, size->used), unescaped = Read(to, size->count);
        EXPECT_EQ(original.ends, 0) << source;
        EXPECT_EQ(unescaped.ends, 0) << source;
        EXPECT_EQ(unescaped.characters, original.characters) << source;
        if (size->used < source.size()) ++cutOff;
        Collected plain;
        TextReader reader;
        reader.ReadPlain(text, source.size(), 0, plain, to, *size);
        EXPECT_EQ(plain.characters, read.characters) << source;
        EXPECT_EQ(plain.ends, read.ends) << source;
        EXPECT_EQ(reader.Settled(), size->used == source.size()) << source;
    }
    // Each outcome came often.
    EXPECT_GT(copies, 2000);
    EXPECT_GT(cutOff, 200);
    EXPECT_GT(refused, 2000);
}

}  // namespace
}  // namespace b64pdf
