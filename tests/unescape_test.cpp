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
    static const char* const kEscapes[] = {"\\r\\n",  "\\n",     "\\t",        "\\/",
                                           "\\u002B", "\\u000a", "&#13;&#10;", "&#xD;&#xA;",
                                           "&#10;",   "&#9;",    "&#x2F;",     "&#43;"};
    static const char* const kOthers[] = {"\\\"",    "\\u003D", "&#61;", "&amp;", "=",
                                          "\\u002D", "\"",      "&#",    "\\"};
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

// The copy is made from a place in the text (the bytes before it, which may end an escape, read
// as they stand).
TEST(Unescape, TheCopyReadsAsTheTextItStandsFor) {
    std::mt19937 rng(23);
    int copies = 0, cutOff = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string whole = RandomText(rng);
        const std::size_t lead = rng() % 3 == 0 ? rng() % (whole.size() + 1) : 0;
        const auto* all = reinterpret_cast<const std::uint8_t*>(whole.data());
        const std::uint8_t* text = all + lead;
        const std::size_t n = whole.size() - lead;
        std::string copy(n, '\0');
        auto* to = reinterpret_cast<std::uint8_t*>(copy.data());
        const auto size = Unescape(text, n, to);
        if (!size) {
            // Refused: the text ends a stretch, or holds padding, an escaped one too.
            ++refused;
            const Collected read = Read(text, n);
            EXPECT_TRUE(read.ends > 0 || read.characters.find('=') != std::string::npos) << whole;
            continue;
        }
        ASSERT_LE(size->used, n);
        ASSERT_LE(size->count, size->used);
        const base64::KernelInfo& kernel = base64::ActiveKernel();
        if (kernel.findSpecial(to, size->count) != size->count) continue;
        ++copies;
        // The bytes that the copy stands for read as the copy does.
        const Collected original = Read(text, size->used), unescaped = Read(to, size->count);
        EXPECT_EQ(original.ends, 0) << whole;
        EXPECT_EQ(unescaped.ends, 0) << whole;
        EXPECT_EQ(unescaped.characters, original.characters) << whole;
        if (size->used < n) ++cutOff;
        // A reader takes the bytes before, the copy and the rest as it takes the whole text.
        const Collected read = Read(all, whole.size());
        Collected plain;
        TextReader reader;
        reader.ReadPlain(all, whole.size(), 0, plain, {lead, to, *size});
        EXPECT_EQ(plain.characters, read.characters) << whole;
        EXPECT_EQ(plain.ends, read.ends) << whole;
        TextReader alone;
        alone.Read(all, whole.size(), 0, plain);
        EXPECT_EQ(reader.Settled(), alone.Settled()) << whole;
    }
    // Each outcome came often.
    EXPECT_GT(copies, 2000);
    EXPECT_GT(cutOff, 200);
    EXPECT_GT(refused, 2000);
}

// The copy holds what each escape stands for, byte for byte: the separators too, whose line
// breaks tell where lines (and so groups) begin. An escape cut off at the end stays uncopied.
TEST(Unescape, CopiesWhatEachEscapeStandsFor) {
    const struct {
        std::string text, copy;
        std::size_t used;  // of the text
    } cases[] = {
        {"QUJD\\r\\nREVG", "QUJD\r\nREVG", 12},
        {"QUJD\\nREVG\\n", "QUJD\nREVG\n", 12},
        {"QUJD&#13;&#10;REVG&#10;", "QUJD\r\nREVG\n", 23},
        {"QUJD&#xD;&#xA;RE\\u0056G\\t", "QUJD\r\nREVG\t", 25},
        {"QUJD\\r\\", "QUJD\r", 6},
        {"QUJD&#13;&#1", "QUJD\r", 9},
        {std::string(40, 'Q') + "\\r\\n" + std::string(20, 'w'),
         std::string(40, 'Q') + "\r\n" + std::string(20, 'w'), 64},
    };
    for (const auto& c : cases) {
        std::string copy(c.text.size(), '\0');
        const auto size = Unescape(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                   c.text.size(), reinterpret_cast<std::uint8_t*>(copy.data()));
        ASSERT_TRUE(size) << c.text;
        EXPECT_EQ(copy.substr(0, size->count), c.copy) << c.text;
        EXPECT_EQ(size->used, c.used) << c.text;
    }
}

}  // namespace
}  // namespace b64pdf
