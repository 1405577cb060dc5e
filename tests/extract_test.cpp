#include <gtest/gtest.h>

#include <random>

#include "extract/copy.h"
#include "extract/pass/sizes.h"
#include "support/literal_decoder.h"
#include "support/locate.h"
#include "support/preamble.h"

namespace b64pdf {
namespace {

using test::CanOpen;
using test::kHeld;
using test::kNoDirectory;
using test::kNotFound;

TEST(ExtractDocument, WritesTheDocumentBesideTheSourceUnderAStampedName) {
    TempDir dir;
    // Around the 65,536-byte marks and several times it plus a remainder.
    for (const std::size_t size : {100u, 65535u, 65536u, 65537u, 3u * 65536u + 123u}) {
        SCOPED_TRACE(size);
        const Bytes document = test::MakeDocument(size - 15, static_cast<std::uint32_t>(size));
        ASSERT_EQ(document.size(), size);
        const fs::path source = dir / "scan.eml";
        WriteEncoded(source, document);
        std::vector<std::string> shown;
        const std::string output =
            ExtractDocument(Utf8(source), [&](const std::string& m) { shown.push_back(m); });
        EXPECT_EQ(shown, std::vector<std::string>{"ok"});
        const std::string name = Utf8(test::FromUtf8(output).filename());
        EXPECT_EQ(name.size(), std::string("scan_hh_nn_ss_zzz_.pdf").size()) << name;
        EXPECT_EQ(name.rfind("scan_", 0), 0u) << name;
        EXPECT_EQ(test::FromUtf8(output).parent_path(), source.parent_path());
        EXPECT_EQ(test::ReadFile(test::FromUtf8(output)), document);
        fs::remove(test::FromUtf8(output));
    }
}

TEST(ExtractDocument, KeepsBothFilesUnsharedUntilOkIsClosed) {
    TempDir dir;
    const fs::path source = dir / "a.b64";
    WriteEncoded(source, test::MakeDocument(1000, 1));
    const fs::path output = dir / "a.pdf";
    bool asked = false;
    ExtractDocumentTo(Utf8(source), Utf8(output), [&](const std::string&) {
        asked = true;
        EXPECT_FALSE(CanOpen(source));
        EXPECT_FALSE(CanOpen(output));
    });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(CanOpen(source));
    EXPECT_TRUE(CanOpen(output));
}

// The source is held for reading until "ok" is closed: shared with other readers, or with nobody
// where the run asks to hold it alone. An open alone fails where another already reads it.
TEST(ExtractDocument, HoldsTheSourceSharedOrAloneUntilOkIsClosed) {
    TempDir dir;
    const fs::path source = dir / "a.b64";
    WriteEncoded(source, test::MakeDocument(1000, 2));
    const std::string held =
        "Cannot open file \"" + ExpandFileName(Utf8(source)) + "\". " + SysErrorMessage(kHeld);
    const auto tryRead = [&] {
        return FailureOf<EFOpenError>(
            [&] { TFileStream reader(Utf8(source), TFileStream::Mode::OpenRead); });
    };
    const struct {
        bool alone;
        std::string readerSaw;
    } cases[] = {{false, "no failure"}, {true, held}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alone);
        ExtractOptions options;
        options.sourceAlone = c.alone;
        std::string readerSaw = "no box";
        const std::string output = ExtractDocument(
            Utf8(source), [&](const std::string&) { readerSaw = tryRead(); }, options);
        EXPECT_EQ(readerSaw, c.readerSaw);
        EXPECT_EQ(tryRead(), "no failure");
        fs::remove(test::FromUtf8(output));

        TFileStream reader(Utf8(source), TFileStream::Mode::OpenRead);
        const std::string failure =
            FailureOf<EFOpenError>([&] { ExtractDocument(Utf8(source), kNoBox, options); });
        EXPECT_EQ(failure, c.alone ? held : "no failure");
        for (const auto& f : dir.Files())
            if (f != "a.b64") fs::remove(dir / f);
    }
}

TEST(ExtractDocument, TakesTheDocumentThroughItsLastTrailerAndNoFurther) {
    TempDir dir;
    // Two revisions, then a second document: the output is the first document with both, and
    // the line break after its last trailer.
    const Bytes document = ToBytes("%PDF-1.7\nrev 1\n%%EOF\nrev 2\n%%EOF\n");
    const Bytes decoded = [&] {
        Bytes d = ToBytes("preamble ");
        d.insert(d.end(), document.begin(), document.end());
        const Bytes next = ToBytes("%PDF-1.4 other %%EOF\n");
        d.insert(d.end(), next.begin(), next.end());
        return d;
    }();
    WriteEncoded(dir / "two.b64", decoded);
    ExtractDocumentTo(Utf8(dir / "two.b64"), Utf8(dir / "two.pdf"), kNoBox);
    EXPECT_EQ(test::ReadFile(dir / "two.pdf"), document);
}

TEST(ExtractDocument, ReplacesAnExistingFileAtTheOutputPath) {
    TempDir dir;
    const Bytes document = test::MakeDocument(10, 3);
    WriteEncoded(dir / "s.b64", document);
    test::WriteFile(dir / "s.pdf", std::string(100000, 'x'));
    ExtractDocumentTo(Utf8(dir / "s.b64"), Utf8(dir / "s.pdf"), kNoBox);
    EXPECT_EQ(test::ReadFile(dir / "s.pdf"), document);
}

TEST(ExtractDocument, MissingSourceFailsWithItsFullPathAndCreatesNothing) {
    TempDir dir;
    const fs::path missing = dir / "missing.eml";
    const std::string message =
        FailureOf<EFOpenError>([&] { ExtractDocument(Utf8(missing), kNoBox); });
    EXPECT_EQ(message, "Cannot open file \"" + ExpandFileName(Utf8(missing)) + "\". " +
                           SysErrorMessage(kNotFound));
    EXPECT_TRUE(dir.Files().empty());
}

TEST(ExtractDocument, RelativeSourceNamesItsFullPath) {
    const std::string message =
        FailureOf<EFOpenError>([] { ExtractDocument("no-such-b64pdf-source.b64", kNoBox); });
    EXPECT_EQ(message, "Cannot open file \"" +
                           Utf8(fs::current_path() / "no-such-b64pdf-source.b64") + "\". " +
                           SysErrorMessage(kNotFound));
}

// A program that writes the source keeps the extraction out; one that reads it does not.
TEST(ExtractDocument, SourceHeldByAWriterFails) {
    TempDir dir;
    const fs::path source = dir / "held.b64";
    WriteEncoded(source, test::MakeDocument(10, 4));
    {
        TFileStream reader(Utf8(source), TFileStream::Mode::OpenRead);
        EXPECT_NO_THROW(ExtractDocument(Utf8(source), kNoBox));
    }
    for (const auto& f : dir.Files())
        if (f != "held.b64") fs::remove(dir / f);
    TFileStream holder(Utf8(source), TFileStream::Mode::OpenWrite);
    const std::string message =
        FailureOf<EFOpenError>([&] { ExtractDocument(Utf8(source), kNoBox); });
    EXPECT_EQ(message, "Cannot open file \"" + ExpandFileName(Utf8(source)) + "\". " +
                           SysErrorMessage(kHeld));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"held.b64"});
}

TEST(ExtractDocument, OutputThatCannotBeCreatedFailsAndReleasesTheSource) {
    TempDir dir;
    const fs::path source = dir / "s.b64";
    WriteEncoded(source, test::MakeDocument(10, 5));
    const fs::path output = dir / "no-such-dir" / "s.pdf";
    const std::string message =
        FailureOf<EFCreateError>([&] { ExtractDocumentTo(Utf8(source), Utf8(output), kNoBox); });
    EXPECT_EQ(message, "Cannot create file \"" + ExpandFileName(Utf8(output)) + "\". " +
                           SysErrorMessage(kNoDirectory));
    EXPECT_TRUE(CanOpen(source));
}

TEST(ExtractDocument, OutputHeldByAnotherOpenIsNeitherCreatedNorEmptied) {
    TempDir dir;
    const fs::path source = dir / "s.b64";
    WriteEncoded(source, test::MakeDocument(10, 6));
    const fs::path output = dir / "s.pdf";
    test::WriteFile(output, "keep me");
    {
        TFileStream holder(Utf8(output), TFileStream::Mode::OpenRead);
        const std::string message = FailureOf<EFCreateError>(
            [&] { ExtractDocumentTo(Utf8(source), Utf8(output), kNoBox); });
        EXPECT_EQ(message, "Cannot create file \"" + ExpandFileName(Utf8(output)) + "\". " +
                               SysErrorMessage(kHeld));
    }
    EXPECT_EQ(test::ReadFile(output), ToBytes("keep me"));
}

TEST(ExtractDocument, NoDocumentFailsClearlyAndLeavesNoFile) {
    TempDir dir;
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty.b64", ""},
        {"blank.b64", " \r\n\r\n\t"},
        {"noheader.b64", test::EncodeBase64(ToBytes("just text %%EOF"))},
        {"notrailer.b64", test::EncodeBase64(ToBytes("%PDF-1.7 but never ends %%EO"))},
    };
    for (const auto& c : cases) {
        const fs::path source = dir / c.name;
        test::WriteFile(source, c.content);
        std::vector<std::string> shown;
        const std::string message = FailureOf<ENoDocument>([&] {
            ExtractDocument(Utf8(source), [&](const std::string& m) { shown.push_back(m); });
        });
        EXPECT_EQ(message, "No PDF document found in \"" + ExpandFileName(Utf8(source)) + "\"")
            << c.name;
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(dir.Files(), std::vector<std::string>{c.name});
        EXPECT_TRUE(CanOpen(source));
        fs::remove(source);
    }
}

TEST(ExtractDocument, HandlesNonAsciiPaths) {
    TempDir dir;
    fs::create_directories(dir / "Übersicht – März");
    const fs::path source =
        dir / "Übersicht – März" / test::FromUtf8("Rechnung Nr. 5 für Jörg.eml");
    const Bytes document = test::MakeDocument(500, 8);
    WriteEncoded(source, document);
    const std::string output = ExtractDocument(Utf8(source), kNoBox);
    EXPECT_NE(output.find("Rechnung Nr. 5 für Jörg_"), std::string::npos) << output;
    EXPECT_EQ(test::ReadFile(test::FromUtf8(output)), document);
}

// A write that stores fewer bytes than asked, as on a full disk, at any of the first writes.
TEST(CopyDocument, AShortWriteIsAFailure) {
    const Bytes document = test::MakeDocument(3 << 20, 9);
    const std::string text = test::EncodeBase64(document);
    test::ScriptedStream whole;
    {
        test::ScriptedStream source(text);
        ASSERT_TRUE(CopyDocument(source, whole));
    }
    ASSERT_GE(whole.Writes().size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const auto [position, count] = whole.Writes()[k];
        test::ScriptedStream source(text),
            output(test::StreamScript{.fault = test::StreamFault::ShortWrite,
                                      .faultAt = position + count / 2});
        EXPECT_THROW(CopyDocument(source, output), EWriteError) << "write " << k;
    }
}

// Text ahead of the encoded document whose Base64 characters do not come to a multiple of four.
TEST(CopyDocument, FindsADocumentThatTextBeforeItShifts) {
    const Bytes a = test::MakeDocument(4000, 21), b = test::MakeDocument(3000, 22);
    const Bytes unpadded = test::MakeDocument(2985, 23);
    const std::string encA = test::EncodeBase64(a), encB = test::EncodeBase64(b),
                      encC = test::EncodeBase64(unpadded);
    const struct {
        const char* what;
        std::string text;
        const Bytes& expected;
    } cases[] = {
        {"aligned", "Subject: x\r\n\r\n" + encA, a},
        {"one over", "Subject: xy\r\n\r\n" + encA, a},
        {"two over", "Subject: xyz\r\n\r\n" + encA, a},
        {"three over", "Subject: xyzw\r\n\r\n" + encA, a},
        {"JSON", "{\"id\": 4711, \"content\": \"" + encA + "\"}", a},
        // Both documents shifted by three: the first comes back.
        {"two shifted", "ABC" + encA + "\n" + encB, a},
        // The earliest header in the text wins, not the first grouping tried: b needs one
        // character dropped, a three.
        {"earliest wins", "ABC" + encA + "DE" + encB, a},
        // Each encoding is a stretch of its own: the shifted first one still comes first.
        {"stretch by stretch", "ABC" + encA + "D" + encB, a},
        // Within one stretch the grouping whose header begins first is taken, whole document or
        // not: c has no padding, so "ABC", c's text, "D" and b's text make one stretch in which b
        // is aligned and c shifted by three.
        {"first header's grouping", "ABC" + encC + "D" + encB, unpadded},
        // c's header comes first, in the grouping as given; b after it is shifted by three.
        {"first header as given", encC + "ABC" + encB, unpadded},
    };
    for (const auto& c : cases) {
        for (const bool streamed : {false, true}) {
            test::TMemoryStream source;
            source.WriteBuffer(c.text.data(), c.text.size());
            source.SetPosition(0);
            EXPECT_EQ(test::CopyOut(source, streamed), c.expected) << c.what << streamed;
        }
    }
    test::TMemoryStream source, output;
    const std::string none =
        "Hello, no document here at all: " + test::EncodeBase64(ToBytes("plain words"));
    source.WriteBuffer(none.data(), none.size());
    source.SetPosition(0);
    EXPECT_FALSE(CopyDocument(source, output));
    EXPECT_EQ(output.DataSize(), 0u);
}

// The streaming extraction against the whole-buffer rule: decode everything, then locate.
TEST(CopyDocument, AgreesWithLocateDocumentWhereverTheChunkBoundsFall) {
    std::mt19937 rng(77);
    // One line of Base64: a chunk of input decodes to three quarters of its size.
    const std::size_t boundary = bufferSizes.chunk / 4 * 3;
    for (const std::size_t lead : {boundary - 9, boundary - 5, boundary - 4, boundary - 3,
                                   boundary - 1, boundary, boundary + 1, boundary + 3}) {
        Bytes decoded = test::RandomBody(lead, rng);
        const Bytes doc = ToBytes("%PDF-1.5 x %%EOF");
        decoded.insert(decoded.end(), doc.begin(), doc.end());
        // Tails whose later trailers and next header straddle the next bound.
        const Bytes gap = test::RandomBody(boundary - doc.size() - 2, rng);
        decoded.insert(decoded.end(), gap.begin(), gap.end());
        const Bytes more = ToBytes("%%EOF%PDF-2 %%EOF");
        decoded.insert(decoded.end(), more.begin(), more.end());
        const std::string text = test::EncodeBase64(decoded);

        test::TMemoryStream literalIn, literalOut;
        literalIn.WriteBuffer(text.data(), text.size());
        literalIn.SetPosition(0);
        reference::LiteralBase64DecodeStream(literalIn, literalOut);
        const DocumentLocation loc = LocateDocument(literalOut.Memory(), literalOut.DataSize());
        ASSERT_TRUE(loc.Found());
        const Bytes expected(literalOut.Memory() + loc.DocumentStart,
                             literalOut.Memory() + loc.DocumentStart + loc.DocumentLength);

        for (const bool streamed : {false, true}) {
            test::TMemoryStream source;
            source.WriteBuffer(text.data(), text.size());
            source.SetPosition(0);
            EXPECT_EQ(test::CopyOut(source, streamed), expected)
                << "lead " << lead << (streamed ? " streamed" : " copied");
        }
    }
}

}  // namespace
}  // namespace b64pdf
