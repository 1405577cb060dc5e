// Documents inside layers of Base64 text: how deep they are found, that a document is never
// unwrapped, and the order of the documents of a source that holds both kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/copy.h"
#include "extract/pass/sizes.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::EncodeBase64;
using test::Join;
using test::ToBytes;

const Bytes kNone = ToBytes("<none>");

// The ways a source's documents come out: the first by copy into memory and into a pipe, all of
// them, and their listing.
struct Found {
    Bytes first;
    Bytes piped;
    std::vector<Bytes> all;
    std::vector<DocumentInfo> listed;
};
Found FindIn(const std::string& text) {
    Found found;
    test::TMemoryStream source;
    source.WriteBuffer(text.data(), text.size());
    source.SetPosition(0);
    found.first = test::CopyOut(source, false);
    source.SetPosition(0);
    found.piped = test::CopyOut(source, true);
    source.SetPosition(0);
    found.all = test::AllOut(source);
    source.SetPosition(0);
    found.listed = test::Listed(source);
    return found;
}

// `bytes` as Base64 text `times` over.
std::string Encoded(const Bytes& bytes, int times) {
    std::string text = test::ToString(bytes);
    for (int i = 0; i < times; ++i) text = EncodeBase64(ToBytes(text));
    return text;
}

TEST(NestedLayers, DocumentsAreFoundThroughTheLayersBelowTheSourceAndNoDeeper) {
    const Bytes document = test::MakeDocument(40, 7);
    const std::string before = "{\"raw\": \"";
    // The source's own text is one encoding; each layer below it one more.
    const int deepest = 1 + kMaxLayers;
    for (const int times : {1, 2, 4, deepest, deepest + 1, 40}) {
        SCOPED_TRACE(times);
        const Found found = FindIn(before + Encoded(document, times) + "\"}\n");
        const bool within = times <= deepest;
        EXPECT_EQ(found.first, within ? document : kNone);
        EXPECT_EQ(found.piped, within ? document : kNone);
        EXPECT_EQ(found.all, within ? std::vector<Bytes>{document} : std::vector<Bytes>{});
        ASSERT_EQ(found.listed.size(), within ? 1u : 0u);
        if (!within) continue;
        EXPECT_EQ(found.listed[0].size, document.size());
        // Where the outermost text around it begins.
        EXPECT_EQ(found.listed[0].offset, static_cast<std::int64_t>(before.size()));
    }
}

// A document's bytes are its own from its header on, even where they hold Base64 text of another
// document: the one written is the outer one, byte for byte.
TEST(NestedLayers, ADocumentIsNotUnwrapped) {
    const Bytes inner = test::MakeDocument(300, 11);
    const Bytes innerText = ToBytes(test::WrapLines(EncodeBase64(inner), 76, "\n"));
    const Bytes outer = test::MakeDocument(200, 12);
    const Bytes withInner = Join({ToBytes("%PDF-1.7\n"), innerText, ToBytes("\n%%EOF\n")});
    // Text before the document that the layer filter lets through.
    const Bytes preamble = ToBytes("Message-Id: " + test::Repeat("a1B2", 30) + "\r\n\r\n");
    struct Case {
        const char* what;
        Bytes before;  // in the same decoded bytes, before and after the document
        Bytes document;
        Bytes after;
    };
    const Case cases[] = {
        {"inside its body", {}, withInner, {}},
        {"after its trailer", {}, Join({outer, ToBytes("\n")}), innerText},
        {"in its body, twice encoded",
         {},
         Join({ToBytes("%PDF-1.4\n"), ToBytes(Encoded(innerText, 1)), ToBytes("\n%%EOF\n")}),
         {}},
        {"after text that is read as a layer", preamble, withInner, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text =
            test::WrapLines(EncodeBase64(Join({c.before, c.document, c.after})), 76, "\r\n");
        const Found found = FindIn("Content-Transfer-Encoding: base64\r\n\r\n" + text);
        EXPECT_EQ(found.first, c.document);
        EXPECT_EQ(found.piped, c.document);
        EXPECT_EQ(found.all, std::vector<Bytes>{c.document});
        ASSERT_EQ(found.listed.size(), 1u);
        EXPECT_EQ(found.listed[0].size, c.document.size());
    }
}

// A layer's text that ends where a document of the stretch itself begins: the layer's document
// comes first, whole, and nothing of the one after it reaches the first one's output.
TEST(NestedLayers, ALayerThatEndsAtADocumentsHeaderGivesItsOwnDocumentWhole) {
    const Bytes inLayer = test::MakeDocument(60, 31);
    const Bytes after = test::MakeDocument(30, 32);
    for (const std::string between : {"\n", "\r\n", ""}) {
        SCOPED_TRACE(static_cast<int>(between.size()));
        const Bytes decoded = Join({ToBytes(EncodeBase64(inLayer)), ToBytes(between), after});
        const std::string text = "data: " + EncodeBase64(decoded) + "\n";
        const Found found = FindIn(text);
        EXPECT_EQ(found.first, inLayer);
        EXPECT_EQ(found.piped, inLayer);
        EXPECT_EQ(found.all, (std::vector<Bytes>{inLayer, after}));
        // Asked for the first document only, the target opens no stream for the next one.
        struct FirstOnly final : DocumentTarget {
            test::TMemoryStream output;
            std::size_t opened = 0;
            TStream& Open(std::size_t) override {
                ++opened;
                return output;
            }
        } target;
        test::TMemoryStream source;
        source.WriteBuffer(text.data(), text.size());
        source.SetPosition(0);
        EXPECT_EQ(ExtractDocuments(source, target, Scope::First), 1u);
        EXPECT_EQ(target.opened, 1u);
    }
}

// Documents come in the order of the source, whether a layer holds them or the source itself.
TEST(NestedLayers, AllDocumentsComeInTheOrderOfTheSource) {
    const Bytes inLayer = test::MakeDocument(500, 21);
    const Bytes direct = test::MakeDocument(600, 22);
    const std::string mail =
        "Content-Type: application/pdf\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        test::WrapLines(EncodeBase64(inLayer), 76, "\r\n") + "--b1--\r\n";
    const std::string layerText = EncodeBase64(ToBytes(mail));
    const std::string directText = EncodeBase64(direct);
    for (const bool layerFirst : {true, false}) {
        SCOPED_TRACE(layerFirst ? "the layer first" : "the document first");
        const std::string first = layerFirst ? layerText : directText;
        const std::string second = layerFirst ? directText : layerText;
        const std::string head = "{\"a\": \"";
        const std::string between = "\", \"b\": \"";
        const Found found = FindIn(head + first + between + second + "\"}");
        const std::vector<Bytes> order =
            layerFirst ? std::vector<Bytes>{inLayer, direct} : std::vector<Bytes>{direct, inLayer};
        EXPECT_EQ(found.first, order[0]);
        EXPECT_EQ(found.piped, order[0]);
        EXPECT_EQ(found.all, order);
        ASSERT_EQ(found.listed.size(), 2u);
        const std::int64_t at[] = {
            static_cast<std::int64_t>(head.size()),
            static_cast<std::int64_t>(head.size() + first.size() + between.size())};
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(found.listed[i].size, order[i].size()) << i;
            EXPECT_EQ(found.listed[i].offset, at[i]) << i;
        }
    }
}

}  // namespace
}  // namespace b64pdf
