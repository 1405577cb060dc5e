// The reading shared by two threads: chunks read and decoded ahead by a helper where they are
// plain text, or read by the caller where the helper has not read them in time. Whatever the
// text, and whoever reads each chunk, the documents are those that one thread finds, byte for
// byte.
#include <gtest/gtest.h>

#include <string>

#include "extract/pass/read_ahead.h"
#include "platform/cores.h"
#include "support/environment.h"
#include "support/extraction.h"
#include "support/fixtures.h"
#include "support/memory_stream.h"

namespace b64pdf {
namespace {

using test::Bytes;

struct Case {
    const char* name;
    std::string text;
    std::vector<Bytes> documents;  // every document, in order
    bool ahead;                    // chunks are taken decoded ahead
};

std::string Mime(const Bytes& document) {
    return test::WrapLines(test::EncodeBase64(document), 76, "\r\n");
}

std::vector<Case> Cases() {
    const Bytes a = test::MakeDocument(2 << 20, 7), b = test::MakeDocument(700 << 10, 8),
                c = test::MakeDocument(900 << 10, 9);
    const std::string mime = Mime(a);
    const std::string nested = Mime(test::ToBytes("Content-Type: application/pdf\r\n"
                                                  "Content-Transfer-Encoding: base64\r\n\r\n" +
                                                  mime));
    return {
        {"lines of 76 and CR LF", mime, {a}, true},
        // Three characters before the document shift its groups: the chosen grouping drops them.
        {"shifted by a word before it", "abc " + mime, {a}, true},
        {"lines of 64 and LF", test::WrapLines(test::EncodeBase64(a), 64, "\n"), {a}, true},
        // Lines that hold no whole groups: the guess of a group's start misses chunk after chunk.
        {"lines of 77", test::WrapLines(test::EncodeBase64(a), 77, "\n"), {a}, false},
        // No line breaks: the guess starts at the chunk's first byte and learns the shift.
        {"one line after two characters", "xy" + test::EncodeBase64(a), {a}, true},
        {"three documents, their edges inside chunks",
         Mime(b) + "\r\n--part\r\n" + Mime(c) + "\r\n\r\n" + Mime(a),
         {b, c, a},
         true},
        // Padding ends an encoding: the next one begins with its own groups.
        {"two encodings joined by padding",
         test::EncodeBase64(test::ToBytes("note")) + test::WrapLines(test::EncodeBase64(a), 76,
                                                                        "\n"),
         {a},
         true},
        // A mail part inside the decoded bytes: its text is a layer, read by a reading of its own.
        {"a document a layer deep", nested, {a}, false},
        {"a document that breaks off", mime.substr(0, mime.size() * 3 / 4), {}, false},
    };
}

std::vector<Bytes> AllOf(const std::string& text) {
    test::TMemoryStream source;
    source.WriteBuffer(text.data(), text.size());
    source.SetPosition(0);
    return test::AllOut(source);
}

Bytes FirstOf(const std::string& text, bool pipe) {
    test::TMemoryStream source;
    source.WriteBuffer(text.data(), text.size());
    source.SetPosition(0);
    return test::CopyOut(source, pipe);
}

// One thread, then two as built, two where the helper reads every chunk it can, and two where
// the caller takes over every chunk the helper has not read yet.
TEST(TwoCores, EverySourceGivesTheDocumentsThatOneThreadGives) {
    if (UsableCores() < 2) GTEST_SKIP() << "this machine lets the process use one core";
    struct Way {
        const char* name;
        const char* cores;
        Sharing sharing;
    };
    const Way ways[] = {{"one thread", "1", Sharing::kAsBuilt},
                        {"two threads", "2", Sharing::kAsBuilt},
                        {"the helper reads all", "2", Sharing::kHelperReadsAll},
                        {"the caller takes over", "2", Sharing::kCallerTakesOver}};
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Bytes first = c.documents.empty() ? test::ToBytes("<none>") : c.documents[0];
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            const test::EnvironmentSetting setting("B64PDF_CORES", way.cores);
            SetSharing(way.sharing);
            const std::uint64_t before = ChunksTakenAhead();
            EXPECT_EQ(AllOf(c.text), c.documents);
            for (const bool pipe : {false, true}) EXPECT_EQ(FirstOf(c.text, pipe), first) << pipe;
            SetSharing(Sharing::kAsBuilt);
            const std::uint64_t taken = ChunksTakenAhead() - before;
            if (std::string(way.cores) == "1") {
                EXPECT_EQ(taken, 0u);
            }
            if (way.sharing == Sharing::kHelperReadsAll && c.ahead) {
                EXPECT_GT(taken, 3u);
            }
        }
    }
}

}  // namespace
}  // namespace b64pdf
