#include <gtest/gtest.h>

#include <random>

#include "extract/locate.h"
#include "extract/scanner.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::ToBytes;

std::string Document(const std::string& text) {
    const Bytes bytes = ToBytes(text);
    const DocumentLocation loc = LocateDocument(bytes.data(), bytes.size());
    if (!loc.Found()) return "<none>";
    return text.substr(static_cast<std::size_t>(loc.DocumentStart),
                       static_cast<std::size_t>(loc.DocumentLength));
}

TEST(LocateDocument, FindsTheDocumentByItsMarkers) {
    const struct {
        const char* decoded;
        const char* document;
    } cases[] = {
        {"%PDF-1.4 body %%EOF", "%PDF-1.4 body %%EOF"},
        {"junk%PDF-1 x %%EOF\njunk", "%PDF-1 x %%EOF"},
        // Linearized files and incremental updates: the document runs through its last trailer.
        {"%PDF-1 first %%EOF update %%EOF more %%EOF\n",
         "%PDF-1 first %%EOF update %%EOF more %%EOF"},
        // A second document is not part of the first.
        {"%PDF-A %%EOF x %%EOF %PDF-B %%EOF", "%PDF-A %%EOF x %%EOF"},
        {"%PDF-A %%EOF%PDF-B %%EOF", "%PDF-A %%EOF"},
        // A trailer before the header does not count; a second header before any trailer does not
        // end the document.
        {"%%EOF %PDF-A %PDF-B %%EOF", "%PDF-A %PDF-B %%EOF"},
        // The marker bytes must match exactly: case counts.
        {"%pdf-1 %%EOF", "<none>"},
        {"%PDF-1 %%eof", "<none>"},
        // A trailer is found only where all five bytes are there.
        {"%PDF-1 x %%EO", "<none>"},
        {"%PDF-", "<none>"},
        {"%%EOF", "<none>"},
        {"", "<none>"},
        {"%PDF-%%EOF", "%PDF-%%EOF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Document(c.decoded), c.document) << c.decoded;
}

TEST(LocateDocument, ReportsOneBasedIndexesAndTheLength) {
    const Bytes bytes = ToBytes("ab%PDF-x%%EOFyz");
    const DocumentLocation loc = LocateDocument(bytes.data(), bytes.size());
    EXPECT_EQ(loc.HeaderIndex, 3);
    EXPECT_EQ(loc.FirstTrailerIndex, 9);
    EXPECT_EQ(loc.TrailerIndex, 9);
    EXPECT_EQ(loc.DocumentStart, 2);
    EXPECT_EQ(loc.DocumentLength, 11);
    // Searching stops at the count given: the trailer past it is not seen.
    EXPECT_FALSE(LocateDocument(bytes.data(), 12).Found());
}

class Collect final : public ByteSink {
  public:
    void Put(const std::uint8_t* b, std::size_t n) override { bytes.insert(bytes.end(), b, b + n); }
    Bytes bytes;
};

// Feeds `decoded` in pieces of `piece` bytes; returns what the scanner handed on, cut to its
// result.
std::string ScanInPieces(const Bytes& decoded, std::size_t piece, DocumentScanner& scanner) {
    Collect sink;
    for (std::size_t at = 0; at < decoded.size() && !scanner.Complete(); at += piece)
        scanner.Feed(decoded.data() + at, std::min(piece, decoded.size() - at), &sink);
    if (!scanner.Found()) return "<none>";
    EXPECT_GE(sink.bytes.size(), scanner.Length());
    return test::ToString(sink.bytes).substr(0, scanner.Length());
}

// The streaming scanner agrees with LocateDocument wherever the chunk bounds fall.
TEST(DocumentScanner, AgreesWithLocateDocumentAcrossChunkBounds) {
    std::mt19937 rng(1234);
    const std::vector<std::string> parts = {"%PDF-", "%%EOF", "%",    "%%", "%P",
                                            "x",     "\n",    "%PDF", "EOF"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) text += parts[rng() % parts.size()];
        const Bytes decoded = ToBytes(text);
        const std::string expected = Document(text);
        for (std::size_t piece = 1; piece <= decoded.size() + 1; ++piece) {
            DocumentScanner scanner;
            ASSERT_EQ(ScanInPieces(decoded, piece, scanner), expected)
                << text << " in pieces of " << piece;
            if (scanner.Found()) {
                const DocumentLocation loc = LocateDocument(decoded.data(), decoded.size());
                EXPECT_EQ(scanner.HeaderOffset() + 1, static_cast<std::uint64_t>(loc.HeaderIndex));
            }
        }
    }
}

}  // namespace
}  // namespace b64pdf
