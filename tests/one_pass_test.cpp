// The extraction writes the document in one pass: nothing past it ever reaches the output, bytes
// after a trailer wait until a later trailer claims them and come back whole however many there
// are, and the source is read once.
#include <gtest/gtest.h>

#include <memory>

#include "extract/copy.h"
#include "extract/pass/document_writer.h"
#include "extract/pass/sizes.h"
#include "platform/errors.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::Join;
using test::ScriptedStream;
using test::UrlSafe;
using test::StreamScript;
using test::ToBytes;

std::mt19937 rng(99);

std::string Lines(const Bytes& document) {
    return test::WrapLines(test::EncodeBase64(document), 76, "\r\n");
}

// The text as UTF-16, little endian with its byte order mark, as PowerShell writes it.
std::string Utf16(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (const char c : text) wide += std::string{c, '\0'};
    return wide;
}

// The shapes that Base64 text of a document comes in, each made from the document.
struct Shape {
    const char* what;
    std::string (*make)(const Bytes& document);
};

const Shape kShapes[] = {
    {"bare", [](const Bytes& d) { return Lines(d); }},
    // The part headers and the Base64 text in the same chunk; the last header ends in "base64",
    // whose six letters stand in the stretch of the data and shift its grouping by two.
    {"mail",
     [](const Bytes& d) {
         return "From: a@example.org\r\nContent-Type: application/pdf\r\n"
                "Content-Disposition: attachment; filename=\"s.pdf\"\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\n" +
                Lines(d) + "\r\n";
     }},
    // A text part that ends just past the first chunk edge, then the attachment.
    {"text part first",
     [](const Bytes& d) {
         std::string mail =
             "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
             "Content-Type: text/plain\r\n\r\n";
         while (mail.size() < bufferSizes.chunk + 7) mail += "Dear all, the report. ";
         return mail + "\r\n--b\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Lines(d) +
                "\r\n--b--\r\n";
     }},
    {"JSON escapes",
     [](const Bytes& d) {
         return "{\"name\": \"s.pdf\", \"content\": \"" +
                test::WrapLines(test::EncodeBase64(d), 76, "\\r\\n") + "\"}";
     }},
    {"UTF-16", [](const Bytes& d) { return Utf16(Lines(d)); }},
};

enum class Into { File, Pipe, List };

// Bytes after the first trailer that a later trailer claims come back whole, however many: in
// memory while few, beyond that from where they were set aside; in every shape of source, from a
// file or from standard input, into a file, into a pipe, and counted by a listing.
TEST(OnePass, TheHeldTailComesBackWhole) {
    const Bytes first = test::MakeDocument(5000, 3);
    const std::size_t hold = bufferSizes.tailHold;
    for (const std::size_t tail : {std::size_t{0}, std::size_t{1}, hold, hold + 1, 2 * hold + 5}) {
        const Bytes document =
            Join({first, ToBytes("\n"), test::RandomBody(tail, rng), ToBytes("%%EOF\r\n")});
        for (const Shape& shape : kShapes) {
            const std::string text = shape.make(document);
            for (const bool oneWay : {false, true}) {
                for (const Into into : {Into::File, Into::Pipe, Into::List}) {
                    std::unique_ptr<TStream> source = std::make_unique<ScriptedStream>(text);
                    if (oneWay)
                        source = std::make_unique<TSpoolStream>(
                            std::make_unique<ScriptedStream>(text, test::kPipe));
                    const std::string what = std::string(shape.what) + " tail " +
                                             std::to_string(tail) + (oneWay ? " one way" : "") +
                                             " into " + std::to_string(static_cast<int>(into));
                    if (into == Into::List) {
                        const auto found = test::Listed(*source);
                        ASSERT_EQ(found.size(), 1u) << what;
                        EXPECT_EQ(found[0].size, document.size()) << what;
                        continue;
                    }
                    const Bytes out = test::CopyOut(*source, into == Into::Pipe);
                    EXPECT_EQ(out.size(), document.size()) << what;
                    EXPECT_TRUE(out == document) << what;
                }
            }
        }
    }
}

TEST(OnePass, NothingPastTheDocumentIsEverWritten) {
    const Bytes document = test::MakeDocument(200000, 1);
    const Bytes junk = test::RandomBody(3 << 20, rng);
    const std::string encoded = test::EncodeBase64(document);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        // Junk after the trailer in the same encoding, then another attachment.
        {"same stretch", test::EncodeBase64(Join({document, junk}))},
        {"next attachment", "--b\r\n\r\n" + encoded + "\r\n--b\r\n\r\n" + Lines(junk) + "--b--"},
    };
    for (const auto& c : cases) {
        for (const bool cutBack : {true, false}) {
            ScriptedStream source(c.text), output(StreamScript{.cutBack = cutBack});
            ASSERT_TRUE(CopyDocument(source, output)) << c.what;
            EXPECT_EQ(output.Content(), document) << c.what;
            EXPECT_EQ(output.Largest(), document.size()) << c.what << " cut back " << cutBack;
        }
    }
}

// The bytes read from the source, per byte of it: one reading, plus a first look at its start
// (is it UTF-16 text?), wherever the document stands and whatever shape its text has; two
// readings at most for a source in which no stretch holds a whole document.
TEST(OnePass, ReadsTheSourceOnce) {
    const Bytes document = test::MakeDocument(3 * bufferSizes.chunk, 2);
    const Bytes image = test::RandomBody(1 << 20, rng);
    const Bytes first = test::MakeDocument(1000, 5), second = test::MakeDocument(2000, 6),
                third = test::MakeDocument(3000, 7);
    std::string quoted;
    for (const char ch : Lines(document))
        quoted += ch == '\n' ? std::string("\n> ") : std::string{ch};
    const struct {
        const char* what;
        std::string text;
        double readings;
        bool list = false;
    } cases[] = {
        {"bare", Lines(document), 1},
        {"mail, shifted", kShapes[1].make(document), 1},
        {"image before",
         "--b\r\nContent-Type: image/png\r\n\r\n" + Lines(image) + "\r\n--b\r\n" +
             kShapes[1].make(document),
         1},
        {"three in one stretch", Lines(Join({first, second, third})), 1, true},
        {"JSON escapes", kShapes[3].make(document), 1},
        {"UTF-16", kShapes[4].make(document), 1},
        {"quoted reply", "> " + quoted, 2},
        {"URL-safe", UrlSafe(Lines(document)), 2},
        {"no document", Lines(image), 2},
    };
    for (const auto& c : cases) {
        ScriptedStream source(c.text), output;
        if (c.list)
            EXPECT_EQ(test::Listed(source).size(), 3u) << c.what;
        else
            CopyDocument(source, output);
        const double size = static_cast<double>(c.text.size());
        EXPECT_LE(static_cast<double>(source.BytesRead()), c.readings * size + 1024) << c.what;
    }
}

// The whole text's readings stop counting while the URL-safe stretches decode a document, which
// wins when whole; where it breaks off, they count once more, and the whole text's document is
// the one found.
TEST(OnePass, TheWholeTextCountsAgainWhereAUrlSafeDocumentBreaksOff) {
    const Bytes document = test::MakeDocument(3 * bufferSizes.chunk, 12);
    const Bytes cutSource = test::MakeDocument(2 * bufferSizes.chunk, 13);
    const Bytes cut(cutSource.begin(), cutSource.end() - 1000);
    std::string text = "> ";
    for (const char ch : Lines(document))
        text += ch == '\n' ? std::string("\n> ") : std::string{ch};
    text += "\n--\n" + UrlSafe(test::WrapLines(test::EncodeBase64(cut), 76, "\n"));
    ScriptedStream source(text), output;
    ASSERT_TRUE(CopyDocument(source, output));
    EXPECT_TRUE(output.Content() == document);
    // The stretches in each alphabet, the whole text counted twice, and the writing up to the
    // end of the document (half the text).
    const double size = static_cast<double>(text.size());
    EXPECT_LE(static_cast<double>(source.BytesRead()), 3.5 * size + 1024);
    EXPECT_GT(static_cast<double>(source.BytesRead()), 3 * size);
}

// However the source's escapes and line breaks cut the decoded bytes, the output is written in
// blocks of a writeBlock, the last one aside; into a pipe, the head held until the trailer goes
// out in runs of whole blocks.
TEST(OnePass, WritesInLargeBlocks) {
    const Bytes document = test::MakeDocument(1100000, 8);
    for (const Shape& shape : kShapes) {
        for (const bool pipe : {false, true}) {
            SCOPED_TRACE(std::string(shape.what) + (pipe ? ", into a pipe" : ""));
            ScriptedStream source(shape.make(document)),
                output(pipe ? test::kPipe : StreamScript{});
            ASSERT_TRUE(CopyDocument(source, output));
            EXPECT_EQ(output.Content(), document);
            const auto& writes = output.Writes();
            for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
                EXPECT_EQ(writes[i].count % bufferSizes.writeBlock, 0u) << "write " << i;
                if (!pipe) {
                    EXPECT_EQ(writes[i].count, bufferSizes.writeBlock) << "write " << i;
                }
            }
        }
    }
}

// A header without a trailer: the output keeps nothing of it. Into an output that cannot be cut
// back, a cut-off document longer than what is held first fails the run, saying so.
TEST(OnePass, ACutOffDocumentLeavesNothingOrFailsPlainly) {
    for (const std::size_t size : {std::size_t{100000}, bufferSizes.headHold + bufferSizes.chunk}) {
        Bytes cut = ToBytes("%PDF-1.7\n");
        const Bytes body = test::RandomBody(size, rng);
        cut.insert(cut.end(), body.begin(), body.end());
        const std::string text = test::EncodeBase64(cut);
        for (const bool cutBack : {true, false}) {
            ScriptedStream source(text), output(StreamScript{.cutBack = cutBack});
            if (!cutBack && size > bufferSizes.headHold) {
                try {
                    CopyDocument(source, output);
                    ADD_FAILURE() << "no failure";
                } catch (const ENoDocument& e) {
                    EXPECT_NE(e.Message().find("breaks off"), std::string::npos) << e.Message();
                }
                continue;
            }
            EXPECT_FALSE(CopyDocument(source, output)) << size;
            EXPECT_EQ(output.Content(), Bytes{}) << size;
            // A file takes the bytes as they come and is cut back; the rest hold them first.
            EXPECT_EQ(output.Largest(), cutBack ? size + 9 : 0u) << size;
        }
    }
}

// The document goes at the output's position; a cut-off one is taken back to it.
TEST(OnePass, WritesAtTheOutputsPosition) {
    const Bytes before = ToBytes("kept ahead");
    const Bytes document = test::MakeDocument(1000, 4);
    for (const bool hasDocument : {false, true}) {
        const std::string text = hasDocument ? test::EncodeBase64(document)
                                             : test::EncodeBase64(ToBytes("%PDF-1.7 cut"));
        ScriptedStream source(text), output;
        output.WriteBuffer(before.data(), before.size());
        EXPECT_EQ(CopyDocument(source, output), hasDocument);
        EXPECT_EQ(output.Content(), hasDocument ? Join({before, document}) : before);
    }
}

// What the finder hands on and what reaches the output must agree: a finder that confirms bytes
// it never handed on fails the run instead of leaving a short document.
TEST(OnePass, AShortDocumentIsAFailure) {
    struct One final : DocumentTarget {
        test::TMemoryStream stream;
        TStream& Open(std::size_t) override { return stream; }
    } target;
    DocumentWriter writer(target);
    const Bytes head = ToBytes("%PDF-1.7 %%EOF");
    writer.Begin(0);
    writer.Bytes(head.data(), head.size());
    EXPECT_THROW(writer.Confirm(head.size() + 1), EStreamError);
}

}  // namespace
}  // namespace b64pdf
