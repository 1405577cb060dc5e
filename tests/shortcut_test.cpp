// The shortcuts of the reading pass over text only where no document can begin in it: whatever
// separators and escapes stand between the characters that spell a header, and wherever a chunk
// edge falls. No piece of URL-safe text counts as a document in the standard alphabet.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "extract/copy.h"
#include "extract/pass/sizes.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::ToBytes;

// The Base64 text of `bytes`, in lines of 76 characters each followed by `eol`, and the first
// "E" of a spelled header written as `escapedE` (when given).
std::string Pretty(const Bytes& bytes, const std::string& eol, const std::string& escapedE) {
    const std::string plain = test::EncodeBase64(bytes);
    std::size_t e = std::string::npos;
    for (const char* spelled : {"JVBERi", "VQREYt", "lUERGL"})
        if (const std::size_t at = plain.find(spelled); at != std::string::npos)
            e = std::min(e, at + (spelled[2] == 'E' ? 2 : 3));
    std::string text;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && i % 76 == 0) text += eol;
        text += i == e && !escapedE.empty() ? escapedE : std::string(1, plain[i]);
    }
    return text;
}

// A line break followed by `count` of `blank`.
std::string Indent(const char* lineBreak, std::size_t count, char blank) {
    return std::string(lineBreak).append(count, blank);
}

// Text between the documents that holds neither "=" nor any Base64 text of one.
std::string Filler(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "<item>Delivered in 3 parts, see the log.</item>\n";
    return text;
}

// A document whose header's spelled characters fall across a line break followed by a run of
// blanks, or whose "E" is escaped, in a first chunk without "=" that is all passed over but for
// it, and a second document far later: the first is the one found, and both are listed.
TEST(ExtractShortcut, PassesOverNoSpelledHeader) {
    struct Case {
        const char* what;
        std::string eol;  // between the lines of the first document
        std::string escapedE;
        const char* open;
        const char* close;
    };
    const Case cases[] = {
        {"XML, 8 blanks", Indent("\n", 8, ' '), "", "<data>\n", "\n</data>\n"},
        {"YAML, 9 blanks", Indent("\n", 9, ' '), "", "data: |\n", "\nnext: 1\n"},
        {"XML, CR LF and 16 blanks", Indent("\r\n", 16, ' '), "", "<data>", "</data>"},
        {"tabs", Indent("\n", 12, '\t'), "", "<data>", "</data>"},
        {"JSON, escaped E", "\\n", "\\u0045", "{\"data\": \"", "\"}\n"},
        {"XML, escaped E", "\n    ", "&#69;", "<data>", "</data>"},
        {"XML, escaped E in hexadecimal", "\n    ", "&#x45;", "<data>", "</data>"},
    };
    const Bytes later = test::MakeDocument(200, 2);
    for (const Case& c : cases) {
        // Other data before the header in the same encoding moves the spelling along the lines.
        for (std::size_t before = 0; before < 61; ++before) {
            SCOPED_TRACE(testing::Message() << c.what << ", bytes before the header: " << before);
            // A size of a multiple of three: the encoding holds no "=".
            const std::size_t body = 300 + (3 - (before + 315) % 3) % 3;
            const Bytes first = test::MakeDocument(body, static_cast<std::uint32_t>(before));
            Bytes encoded(before, 'x');
            encoded.insert(encoded.end(), first.begin(), first.end());
            const std::string source = Filler(4000) + c.open + Pretty(encoded, c.eol, c.escapedE) +
                                       c.close + Filler(300 << 10) + "<data>" +
                                       test::EncodeBase64(later) + "</data>\n";
            test::TMemoryStream in;
            in.WriteBuffer(source.data(), source.size());
            in.SetPosition(0);
            EXPECT_EQ(test::CopyOut(in, false), first);
            in.SetPosition(0);
            const auto listed = test::Listed(in);
            ASSERT_EQ(listed.size(), 2u);
            EXPECT_EQ(listed[0].size, first.size());
            EXPECT_EQ(listed[1].size, later.size());
        }
    }
}

// `text` in the URL-safe alphabet, without padding.
std::string UrlSafe(std::string text) {
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

Bytes First(const std::string& source, bool pipe) {
    test::TMemoryStream in;
    in.WriteBuffer(source.data(), source.size());
    in.SetPosition(0);
    return test::CopyOut(in, pipe);
}

// Documents with an update after their first trailer, in URL-safe text where the standard
// alphabet reads the header and the first trailer in one piece: each comes out whole. Mails whose
// boundaries and headers put "-" and "_" between letters keep their documents, the small ones
// without "+" and "/" too.
TEST(ExtractUrlSafe, NoPieceCountsInTheOtherAlphabet) {
    struct Shape {
        const char* what;
        std::string (*make)(const Bytes& document);
    };
    const Shape shapes[] = {
        {"URL-safe, one line", [](const Bytes& d) { return UrlSafe(test::EncodeBase64(d)); }},
        {"URL-safe in JSON",
         [](const Bytes& d) { return "{\"raw\": \"" + UrlSafe(test::EncodeBase64(d)) + "\"}"; }},
        {"URL-safe in a query",
         [](const Bytes& d) {
             return "https://example.org/get?doc=" + UrlSafe(test::EncodeBase64(d)) + "&sig=ab1";
         }},
        {"mail, Outlook boundary",
         [](const Bytes& d) {
             return "Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                    test::WrapLines(test::EncodeBase64(d), 76, "\r\n") +
                    "\r\n------=_NextPart_000_0001_01D5A2B3.C4D5E6F0--\r\n";
         }},
        {"mail, attachment id and PHP boundary",
         [](const Bytes& d) {
             return "--b1_5f3a9c\r\nContent-Type: application/pdf\r\n"
                    "Content-Transfer-Encoding: base64\r\nX-Attachment-Id: f_kq1abc2d0\r\n\r\n" +
                    test::WrapLines(test::EncodeBase64(d), 76, "\r\n") + "\r\n--b1_5f3a9c--\r\n";
         }},
    };
    std::mt19937 rng(20);
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        Bytes document = test::MakeDocument(seed % 40, seed);
        const Bytes update = test::RandomBody(10 + seed % 30, rng);
        document.push_back('\n');
        document.insert(document.end(), update.begin(), update.end());
        const std::string trailer = seed % 2 == 0 ? "\n%%EOF" : "\n%%EOF\r\n";
        document.insert(document.end(), trailer.begin(), trailer.end());
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(testing::Message() << shape.what << ", seed " << seed);
            // Into a pipe nothing is taken back: the piece must never have seemed whole.
            for (const bool pipe : {false, true}) EXPECT_EQ(First(shape.make(document), pipe), document);
        }
    }
}

}  // namespace
}  // namespace b64pdf
