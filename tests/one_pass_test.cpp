// The extraction writes the document in one pass: nothing past it ever reaches the output, bytes
// after a trailer wait until a later trailer claims them, and the source is read once.
#include <gtest/gtest.h>

#include "extract/chunk.h"
#include "extract/copy.h"
#include "extract/document_writer.h"
#include "platform/errors.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::ToBytes;

// A memory stream that notes how large it ever grew and how often it was read.
class Watched final : public TStream {
  public:
    explicit Watched(bool cutBack = true) : cutBack_(cutBack) {}
    explicit Watched(const std::string& content) {
        inner_.WriteBuffer(content.data(), content.size());
        inner_.SetPosition(0);
    }
    std::size_t Read(void* b, std::size_t n) override {
        ++reads_;
        return inner_.Read(b, n);
    }
    std::size_t Write(const void* b, std::size_t n) override {
        const std::size_t put = inner_.Write(b, n);
        largest_ = std::max(largest_, inner_.DataSize());
        return put;
    }
    std::int64_t Seek(std::int64_t o, SeekOrigin origin) override { return inner_.Seek(o, origin); }
    void SetSize(std::int64_t s) override { inner_.SetSize(s); }
    bool CanCutBack() override { return cutBack_; }

    Bytes Content() const { return Bytes(inner_.Memory(), inner_.Memory() + inner_.DataSize()); }
    std::size_t Largest() const { return largest_; }
    int Reads() const { return reads_; }

  private:
    bool cutBack_ = true;
    TMemoryStream inner_;
    std::size_t largest_ = 0;
    int reads_ = 0;
};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::mt19937 rng(99);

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
        {"next attachment", "--b\r\n\r\n" + encoded + "\r\n--b\r\n\r\n" +
                                test::WrapLines(test::EncodeBase64(junk), 76, "\r\n") + "--b--"},
    };
    for (const auto& c : cases) {
        for (const bool cutBack : {true, false}) {
            Watched source(c.text), output(cutBack);
            ASSERT_TRUE(CopyDocument(source, output)) << c.what;
            EXPECT_EQ(output.Content(), document) << c.what;
            EXPECT_EQ(output.Largest(), document.size()) << c.what << " cut back " << cutBack;
        }
    }
}

// A document with one trailer is read once: a first look at its start (is it UTF-16 text?), one
// read per chunk, and the one that finds the end.
TEST(OnePass, ReadsTheSourceOnce) {
    const Bytes document = test::MakeDocument(3 * kChunk, 2);
    const std::string text = test::WrapLines(test::EncodeBase64(document), 76, "\r\n");
    Watched source(text), output;
    ASSERT_TRUE(CopyDocument(source, output));
    EXPECT_EQ(output.Content(), document);
    EXPECT_EQ(source.Reads(), static_cast<int>((text.size() + kChunk - 1) / kChunk + 2));
}

// Bytes after a trailer that a later trailer claims: held in memory while few, decoded again from
// the source when too many to hold.
TEST(OnePass, ALaterTrailerClaimsTheBytesHeldBack) {
    for (const std::size_t update : {std::size_t{1000}, kTailHold + 3 * kChunk + 17}) {
        const Bytes first = test::MakeDocument(5000, 3);
        const Bytes document =
            Join({first, ToBytes("\n"), test::RandomBody(update, rng), ToBytes("\n%%EOF\r\n")});
        const Bytes after = ToBytes("trailing words that are no document");
        for (const bool cutBack : {true, false}) {
            Watched source(test::EncodeBase64(Join({document, after}))), output(cutBack);
            ASSERT_TRUE(CopyDocument(source, output));
            EXPECT_EQ(output.Content(), document) << update << " cut back " << cutBack;
            EXPECT_EQ(output.Largest(), document.size());
        }
    }
}

// A header without a trailer: the output keeps nothing of it. Into an output that cannot be cut
// back, a cut-off document longer than what is held first fails the run, saying so.
TEST(OnePass, ACutOffDocumentLeavesNothingOrFailsPlainly) {
    for (const std::size_t size : {std::size_t{100000}, kHeadHold + kChunk}) {
        Bytes cut = ToBytes("%PDF-1.7\n");
        const Bytes body = test::RandomBody(size, rng);
        cut.insert(cut.end(), body.begin(), body.end());
        const std::string text = test::EncodeBase64(cut);
        for (const bool cutBack : {true, false}) {
            Watched source(text), output(cutBack);
            if (!cutBack && size > kHeadHold) {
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

// An output that holds other bytes keeps them until the document's first byte is written.
TEST(OnePass, AnExistingOutputIsEmptiedOnlyByADocument) {
    const Bytes old = ToBytes("precious");
    const Bytes document = test::MakeDocument(1000, 4);
    for (const bool hasDocument : {false, true}) {
        Watched source(hasDocument ? test::EncodeBase64(document) : "no document"), output;
        output.WriteBuffer(old.data(), old.size());
        output.SetPosition(0);
        EXPECT_EQ(CopyDocument(source, output), hasDocument);
        EXPECT_EQ(output.Content(), hasDocument ? document : old);
    }
}

}  // namespace
}  // namespace b64pdf
