#include <gtest/gtest.h>

#include <random>

#include "extract/pass/document_finder.h"
#include "support/locate.h"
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
        // The end-of-line marker right after the last trailer belongs to the document.
        {"junk%PDF-1 x %%EOF\njunk", "%PDF-1 x %%EOF\n"},
        {"%PDF-1 x %%EOF\r\n\r\n", "%PDF-1 x %%EOF\r\n"},
        {"%PDF-1 x %%EOF\r\r", "%PDF-1 x %%EOF\r"},
        {"%PDF-1 x %%EOF\n\r", "%PDF-1 x %%EOF\n"},
        {"%PDF-1 x %%EOF \n", "%PDF-1 x %%EOF"},
        // Linearized files and incremental updates: the document runs through its last trailer.
        {"%PDF-1 first %%EOF\nupdate %%EOF more %%EOF\n",
         "%PDF-1 first %%EOF\nupdate %%EOF more %%EOF\n"},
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
    const Bytes withLineEnd = ToBytes("ab%PDF-x%%EOF\r\nz");
    EXPECT_EQ(LocateDocument(withLineEnd.data(), withLineEnd.size()).DocumentLength, 13);
    // Searching stops at the count given: the trailer past it is not seen.
    EXPECT_FALSE(LocateDocument(bytes.data(), 12).Found());
}

// The documents a finder reports, cut to their confirmed lengths.
class Collect final : public DocumentEvents {
  public:
    void Begin(std::uint64_t header) override {
        EXPECT_FALSE(open_);
        open_ = true;
        headers.push_back(header);
        current_.clear();
        confirmed_ = 0;
    }
    void Bytes(const std::uint8_t* b, std::size_t n) override { current_.append(b, b + n); }
    void Confirm(std::uint64_t length) override {
        EXPECT_GE(length, confirmed_);
        EXPECT_LE(length, current_.size());
        confirmed_ = length;
    }
    void Complete() override {
        open_ = false;
        documents.push_back(current_.substr(0, confirmed_));
    }
    void CutOff() override {
        open_ = false;
        headers.pop_back();
    }
    std::vector<std::string> documents;
    std::vector<std::uint64_t> headers;

  private:
    bool open_ = false;
    std::string current_;
    std::uint64_t confirmed_ = 0;
};

// Every document of `text` by LocateDocument: the first, then the first of what follows it.
std::vector<std::string> AllDocuments(const std::string& text) {
    std::vector<std::string> all;
    std::size_t from = 0;
    for (;;) {
        const Bytes bytes = ToBytes(text.substr(from));
        const DocumentLocation loc = LocateDocument(bytes.data(), bytes.size());
        if (!loc.Found()) return all;
        all.push_back(text.substr(from + static_cast<std::size_t>(loc.DocumentStart),
                                  static_cast<std::size_t>(loc.DocumentLength)));
        from += static_cast<std::size_t>(loc.DocumentStart + loc.DocumentLength);
    }
}

// The streaming finder agrees with LocateDocument wherever the chunk bounds fall, for the first
// document and for all of them.
TEST(DocumentFinder, AgreesWithLocateDocumentAcrossChunkBounds) {
    std::mt19937 rng(1234);
    const std::vector<std::string> parts = {"%PDF-", "%%EOF", "%",    "%%",  "%P",  "x",
                                            "\n",    "\r",    "%PDF", "EOF", "\r\n"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) text += parts[rng() % parts.size()];
        const Bytes decoded = ToBytes(text);
        const std::vector<std::string> all = AllDocuments(text);
        for (const bool everyOne : {false, true}) {
            const std::vector<std::string> expected =
                everyOne || all.empty() ? all : std::vector<std::string>{all[0]};
            for (std::size_t piece = 1; piece <= decoded.size() + 1; ++piece) {
                Collect events;
                DocumentFinder finder(events, everyOne);
                for (std::size_t at = 0; at < decoded.size(); at += piece)
                    finder.Feed(decoded.data() + at, std::min(piece, decoded.size() - at));
                finder.EndStretch();
                ASSERT_EQ(events.documents, expected) << text << " in pieces of " << piece;
                if (!expected.empty()) {
                    const DocumentLocation loc = LocateDocument(decoded.data(), decoded.size());
                    EXPECT_EQ(events.headers[0] + 1, static_cast<std::uint64_t>(loc.HeaderIndex));
                }
            }
        }
    }
}

}  // namespace
}  // namespace b64pdf
