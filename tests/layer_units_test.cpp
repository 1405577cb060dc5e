// The units that turn a grouping's decoded bytes into the text of a layer below: the filter that
// decides whether they are read at all, the text a DER structure carries, and the alphabet of
// URL-safe text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "extract/layers/der_text.h"
#include "extract/layers/layer.h"
#include "extract/layers/layer_filter.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::Join;
using test::ToBytes;

// The parts one after another (appended: GCC 12 warns falsely on a literal put before a string).
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string all;
    for (const std::string_view p : parts) all.append(p);
    return all;
}

// The sizes of the pieces a unit is fed in: one byte at a time, around a run's length, whole.
const std::size_t kSplits[] = {1, 2, 3, 7, 63, 64, 65, 1000, 1001, SIZE_MAX};

// `bytes` cut into pieces of `size`, in order.
template <class Piece>
void InPieces(const Bytes& bytes, std::size_t size, const Piece& piece) {
    for (std::size_t at = 0; at < bytes.size(); at += size)
        piece(at, bytes.data() + at, std::min(size, bytes.size() - at));
}

// Where a fresh filter ends the first run of `bytes`, fed in pieces of `size`.
std::optional<std::size_t> RunEnd(const Bytes& bytes, std::size_t size) {
    LayerFilter filter;
    std::optional<std::size_t> end;
    InPieces(bytes, size, [&](std::size_t at, const std::uint8_t* p, std::size_t n) {
        const auto found = filter.Look(p, n);
        if (!found) return;
        EXPECT_FALSE(end) << "told twice";
        end = at + *found;
    });
    EXPECT_EQ(filter.Found(), end.has_value());
    return end;
}

TEST(LayerFilter, FindsTheFirstRunOfItsLengthAtTheSameOffsetHoweverTheBytesArrive) {
    const std::string run64 = test::Repeat("QUJD", 16);
    const std::string lines = test::WrapLines(test::Repeat("QUJD", 20), 19, "\r\n");
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::size_t> end;  // past the run
    };
    const Case cases[] = {
        {"exactly a run", Cat({"\x80", run64, "\x80"}), 65},
        {"one byte short", Cat({"\x80", run64.substr(1), "\x80"}), std::nullopt},
        {"short runs between binary bytes",
         Cat({test::Repeat(Cat({"\x90", run64.substr(1)}), 5), "\xff"}), std::nullopt},
        {"a run after a short one", Cat({"\x80", run64.substr(2), "\x80", run64, "tail"}), 128},
        {"lines of text", Cat({"\x01\x02", lines}), 2 + 64},
        {"a JSON escape and an entity", Cat({"\xfe", test::Repeat("ab\\u002Fcd&#10;", 6)}), 65},
    };
    for (const Case& c : cases) {
        for (const std::size_t split : kSplits) {
            SCOPED_TRACE(testing::Message() << c.what << " in pieces of " << split);
            EXPECT_EQ(RunEnd(ToBytes(c.text), split), c.end);
        }
    }
}

TEST(LayerFilter, AByteThatStandsInNoTextBreaksTheRun) {
    const std::string half = test::Repeat("QUJD", 10);
    for (const char b : {'"', '<', '>', '!', '.', ':', ',', '{', '%', '\x7f', '\x80', '\xff'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<std::uint8_t>(b)));
        EXPECT_EQ(RunEnd(ToBytes(half + b + half), 1), std::nullopt);
        EXPECT_EQ(RunEnd(ToBytes(half + b + half), SIZE_MAX), std::nullopt);
    }
    // The separators, padding and escapes of text keep it going.
    for (const char b : {'\r', '\n', ' ', '\t', '=', '-', '_', '+', '/', '\\', '&', '#', ';'}) {
        SCOPED_TRACE(static_cast<int>(b));
        EXPECT_EQ(RunEnd(ToBytes(half + b + half), 1), 64u);
        EXPECT_EQ(RunEnd(ToBytes(half + b + half), SIZE_MAX), 64u);
    }
}

TEST(LayerFilter, RandomBytesNeverPass) {
    std::mt19937 rng(20261216);
    LayerFilter filter;
    Bytes block(64 << 10);
    for (int i = 0; i < 64; ++i) {  // 4 MiB
        for (auto& b : block) b = static_cast<std::uint8_t>(rng());
        ASSERT_EQ(filter.Look(block.data(), block.size()), std::nullopt) << "block " << i;
    }
    EXPECT_FALSE(filter.Found());
}

// The text that a DER structure fed in pieces of `split` gives, and the same with the breaks
// between strings left out.
struct DerOut {
    Bytes raw;
    Bytes text;
};
DerOut ReadDer(const Bytes& der, std::size_t split) {
    DerText reader;
    DerOut out;
    InPieces(der, split, [&](std::size_t, const std::uint8_t* p, std::size_t n) {
        reader.Feed(p, n, [&](const std::uint8_t* t, std::size_t m) {
            out.raw.insert(out.raw.end(), t, t + m);
        });
    });
    std::remove_copy(out.raw.begin(), out.raw.end(), std::back_inserter(out.text), DerText::kBreak);
    return out;
}

// A DER element: its tag, a definite length and its content.
Bytes Tlv(std::uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    const std::size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else {
        unsigned bytes = 0;
        for (std::size_t v = n; v > 0; v >>= 8) ++bytes;
        out.push_back(static_cast<std::uint8_t>(0x80 | bytes));
        while (bytes-- > 0) out.push_back(static_cast<std::uint8_t>(n >> (8 * bytes)));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}
// An element of indefinite length around `content`, ended by end-of-contents.
Bytes Indefinite(std::uint8_t tag, const Bytes& content) {
    return Join({{tag, 0x80}, content, {0, 0}});
}
// `content` as a constructed OCTET STRING of pieces of `piece` bytes, as streaming signers write.
Bytes Pieces(const Bytes& content, std::size_t piece, bool definite) {
    Bytes all;
    InPieces(content, piece, [&](std::size_t, const std::uint8_t* p, std::size_t n) {
        const Bytes one = Tlv(0x04, Bytes(p, p + n));
        all.insert(all.end(), one.begin(), one.end());
    });
    return definite ? Tlv(0x24, all) : Indefinite(0x24, all);
}
// Around `content`: an object identifier and an integer before it, a set after it, in a
// SEQUENCE, definite or not, whose length takes several bytes.
Bytes Structure(const Bytes& content, bool definite) {
    const Bytes oid = Tlv(0x06, {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x07, 0x02});
    const Bytes version = Tlv(0x02, {0x01});
    const Bytes set = Tlv(0x31, Tlv(0x04, ToBytes("not text")));
    const Bytes inner =
        Join({oid, version, definite ? Tlv(0xa0, content) : Indefinite(0xa0, content), set});
    return definite ? Tlv(0x30, inner) : Indefinite(0x30, inner);
}

TEST(DerText, GivesTheContentOfItsOctetStringsJoinedAndNothingElse) {
    const Bytes mail = ToBytes(test::WrapLines(test::Repeat("TWFpbCBib2R5", 300), 76, "\r\n"));
    const Bytes word = ToBytes("QUJDRA==");
    struct Case {
        const char* what;
        Bytes der;
        Bytes content;
    };
    const Case cases[] = {
        {"a definite string", Structure(Tlv(0x04, mail), true), mail},
        {"definite 1000-byte pieces", Structure(Pieces(mail, 1000, true), true), mail},
        {"indefinite 1000-byte pieces", Structure(Pieces(mail, 1000, false), false), mail},
        {"pieces of one byte", Structure(Pieces(word, 1, false), false), word},
        {"indefinite pieces in a definite structure", Structure(Pieces(mail, 1000, false), true),
         mail},
    };
    for (const Case& c : cases) {
        for (const std::size_t split : kSplits) {
            SCOPED_TRACE(testing::Message() << c.what << " fed in pieces of " << split);
            const DerOut out = ReadDer(c.der, split);
            // The string in the set after the content is text as well.
            EXPECT_EQ(out.text, Join({c.content, ToBytes("not text")}));
            EXPECT_NE(
                std::search(out.raw.begin(), out.raw.end(), c.content.begin(), c.content.end()),
                out.raw.end())
                << "the pieces are not joined";
        }
    }
}

TEST(DerText, BytesThatAreNoStructurePassUnchanged) {
    const Bytes text = ToBytes("MIME-Version: 1.0\r\n\r\n" + test::Repeat("QUJD", 40));
    const Bytes digits =
        ToBytes("0123456789 " + test::Repeat("QUJD", 40));  // "0" is a SEQUENCE tag
    const Bytes shortSequence = Tlv(0x30, Tlv(0x04, ToBytes("QUJD")));
    for (const Bytes& plain : {text, digits, shortSequence}) {
        for (const std::size_t split : kSplits) {
            SCOPED_TRACE(split);
            EXPECT_EQ(ReadDer(plain, split).raw, plain);
        }
    }
}

TEST(DerText, AMalformedStructurePassesItsRestUnchanged) {
    const Bytes rest = ToBytes(" after the fault " + test::Repeat("QUJD", 30));
    const Bytes head = {0x30, 0x82, 0x01, 0x00, 0x06, 0x01, 0x2a};
    struct Case {
        const char* what;
        Bytes fault;   // the bytes read as structure before the fault shows
        Bytes passed;  // what of the fault passes on with the rest
    };
    const Case cases[] = {
        {"an element longer than its frame", {0x02, 0x82, 0x0f, 0xff}, {}},
        {"a length of nine bytes", {0x04}, {0x89}},
        {"an indefinite primitive", {0x04}, {0x80}},
        {"end-of-contents in a definite frame", {0x00}, {0x00}},
    };
    for (const Case& c : cases) {
        for (const std::size_t split : kSplits) {
            SCOPED_TRACE(testing::Message() << c.what << " fed in pieces of " << split);
            EXPECT_EQ(ReadDer(Join({head, c.fault, c.passed, rest}), split).text,
                      Join({c.passed, rest}));
        }
    }
}

TEST(DerText, NestingDeeperThanItFollowsPassesTheRest) {
    const Bytes text = ToBytes(test::Repeat("QUJD", 40));
    for (const bool definite : {true, false}) {
        Bytes deep = Tlv(0x04, text);
        for (int i = 0; i < 300; ++i) {
            const std::uint8_t tag = i % 2 ? 0x30 : 0xa0;
            deep = definite ? Tlv(tag, deep) : Indefinite(tag, deep);
        }
        for (const std::size_t split : kSplits) {
            SCOPED_TRACE(testing::Message() << definite << " in pieces of " << split);
            // Somewhere down the structure is given up: after a break, its bytes pass as they are.
            const Bytes out = ReadDer(deep, split).raw;
            ASSERT_GT(out.size(), text.size() + 1);
            EXPECT_EQ(out.front(), DerText::kBreak);
            EXPECT_TRUE(std::equal(out.rbegin(), out.rend() - 1, deep.rbegin()));
        }
    }
}

// What the alphabet makes of `text` fed in pieces of `split`. In `expected`, "!" stands for a
// byte that ends any Base64 text.
std::string ReadAlphabet(const std::string& text, std::size_t split) {
    LayerAlphabet alphabet;
    std::string out;
    Bytes room(text.size());
    InPieces(ToBytes(text), split, [&](std::size_t, const std::uint8_t* p, std::size_t n) {
        const std::uint8_t* read = alphabet.Read(p, n, room.data());
        out.append(reinterpret_cast<const char*>(read), n);
    });
    for (char& c : out)
        if (!std::isalnum(static_cast<unsigned char>(c)) &&
            std::string_view("+/=-_\r\n\t \"<>:;,.").find(c) == std::string_view::npos)
            c = '!';
    return out;
}

TEST(LayerAlphabet, ReadsUrlSafeTextAsStandardAndLeavesBoundariesForeign) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"URL-safe", "ab-c_d", "ab+c/d"},
        {"URL-safe from its first character", "-_ab", "-_ab"},
        {"a boundary line after standard text", "QUJD\r\n--b1\r\nQUJD", "QUJD\r\n--b1\r\nQUJD"},
        {"a boundary line after padding", "QUJDRA==\r\n--b1\r\n", "QUJDRA==\r\n--b1\r\n"},
        {"standard text keeps its dashes", "ab+c-d_e", "ab+c-d_e"},
        {"a plus ends URL-safe text", "ab-cd+ef", "ab+cd!ef"},
        {"a slash ends URL-safe text", "ab_cd/ef-g", "ab/cd!ef+g"},
        {"a foreign byte opens the alphabet again", "ab+c\"x-y", "ab+c\"x+y"},
        {"URL-safe across lines", "ab-c\r\nd_e\r\n", "ab+c\r\nd/e\r\n"},
        {"a JSON value after a standard one", "\"a\":\"ab/c\",\"b\":\"de-f\"",
         "\"a\":\"ab/c\",\"b\":\"de+f\""},
    };
    for (const Case& c : cases) {
        for (const std::size_t split : kSplits) {
            SCOPED_TRACE(testing::Message() << c.what << " in pieces of " << split);
            EXPECT_EQ(ReadAlphabet(c.text, split), c.expected);
        }
    }
}

}  // namespace
}  // namespace b64pdf
