// The reading shared by two threads: each chunk read, decoded ahead where it is plain text, and
// fed on the thread that read it, or taken over by the other thread where it is late. Whatever
// the text, and whichever thread reads each chunk, the documents are those that one thread
// finds, byte for byte.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "extract/extract.h"
#include "extract/pass/read_ahead.h"
#include "extract/pass/sizes.h"
#include "platform/cores.h"
#include "support/environment.h"
#include "support/extraction.h"
#include "support/fixtures.h"
#include "support/memory_stream.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::UrlSafe;

struct Case {
    const char* name;
    std::string text;
    std::vector<Bytes> documents;  // every document, in order
    bool ahead;                    // chunks are taken decoded ahead
};

std::string Mime(const Bytes& document) {
    return test::WrapLines(test::EncodeBase64(document), 76, "\r\n");
}

// JSON whose second chunk ends inside an escape of CR LF, after its backslash: the chunk is
// decoded ahead up to there, and the next is read as it stands.
std::string Json(const Bytes& document) {
    constexpr std::size_t kLine = 76 + 4;
    const std::string key = "\"data\": \"";
    const std::size_t cut = 2 * bufferSizes.chunk - 1;
    const std::size_t start = (cut - 76) % kLine;  // where the Base64 text begins, modulo a line
    std::string json = "{" + std::string((start + 2 * kLine - 1 - key.size()) % kLine, ' ');
    json += key + test::WrapLines(test::EncodeBase64(document), 76, "\\r\\n") + "\"}";
    EXPECT_EQ(json.substr(cut, 4), "\\r\\n");
    return json;
}

// Words, numbers and dashes over several chunks: stretch after short stretch.
std::string Prose() {
    std::string text;
    while (text.size() < 3 * bufferSizes.chunk)
        text += "The quarterly report (2026-12-18) is attached; re-read it, thanks. JVBERi0x\r\n";
    return text;
}

std::vector<Case> Cases() {
    const Bytes a = test::MakeDocument(2 << 20, 7), b = test::MakeDocument(700 << 10, 8),
                c = test::MakeDocument(900 << 10, 9);
    const std::string mime = Mime(a);
    const std::string nested =
        Mime(test::ToBytes("Content-Type: application/pdf\r\n"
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
         test::EncodeBase64(test::ToBytes("note")) +
             test::WrapLines(test::EncodeBase64(a), 76, "\n"),
         {a},
         true},
        // Lines between escapes of line breaks.
        {"JSON with \\r\\n escapes", Json(a), {a}, true},
        {"XML with &#13;&#10; references",
         "<doc><data>" + test::WrapLines(test::EncodeBase64(a), 76, "&#13;&#10;") + "</data></doc>",
         {a},
         true},
        // Short stretches between "-" and "_", looked at ahead, then the URL-safe reading.
        {"URL-safe lines", UrlSafe(Mime(a)), {a}, true},
        {"prose without a document", Prose(), {}, false},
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

// One thread, then two as built, two that never take a chunk over, and two that take the other's
// chunk over whenever they wait for it.
TEST(TwoCores, EverySourceGivesTheDocumentsThatOneThreadGives) {
    if (UsableCores() < 2) GTEST_SKIP() << "this machine lets the process use one core";
    struct Way {
        const char* name;
        const char* cores;
        TakingOver taking;
    };
    const Way ways[] = {{"one thread", "1", TakingOver::kAsBuilt},
                        {"two threads", "2", TakingOver::kAsBuilt},
                        {"never taken over", "2", TakingOver::kNever},
                        {"taken over at once", "2", TakingOver::kAtOnce}};
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Bytes first = c.documents.empty() ? test::ToBytes("<none>") : c.documents[0];
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            const test::EnvironmentSetting setting("B64PDF_CORES", way.cores);
            SetTakingOver(way.taking);
            const std::uint64_t before = ChunksTakenAhead();
            EXPECT_EQ(AllOf(c.text), c.documents);
            for (const bool pipe : {false, true}) EXPECT_EQ(FirstOf(c.text, pipe), first) << pipe;
            SetTakingOver(TakingOver::kAsBuilt);
            const std::uint64_t taken = ChunksTakenAhead() - before;
            // One thread decodes a chunk ahead too, as it reads it.
            const bool oneThread = std::string(way.cores) == "1";
            if ((oneThread || way.taking == TakingOver::kNever) && c.ahead) {
                EXPECT_GT(taken, 3u);
            }
        }
    }
}

// The threads that read a source and those that write its documents: a stream in memory that
// notes the thread of each read and each write.
class ThreadNotes final : public TStream {
  public:
    ThreadNotes(std::set<std::thread::id>& seen, bool waits = false) : seen_(seen), waits_(waits) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        Note();
        return memory_.Read(buffer, count);
    }
    std::size_t ReadAt(void* buffer, std::size_t count, std::int64_t offset) override {
        Note();
        return memory_.ReadAt(buffer, count, offset);
    }
    bool ReadsInParallel() override { return true; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        Note();
        return memory_.Write(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return memory_.Seek(offset, origin);
    }
    void SetSize(std::int64_t size) override { memory_.SetSize(size); }
    bool CanCutBack() override { return true; }
    bool WaitsForReader() override { return waits_; }

    static std::mutex mutex;

  private:
    void Note() {
        const std::lock_guard lock(mutex);
        seen_.insert(std::this_thread::get_id());
    }
    std::set<std::thread::id>& seen_;
    const bool waits_;
    test::TMemoryStream memory_;
};
std::mutex ThreadNotes::mutex;

// A document writes on a thread of its own where a core is left for it: beside the two threads
// that share the reading, or beside the one that reads where the documents go to a disk (then
// the reading is not shared); or where its output may wait for a reader (a pipe), whose waits
// the thread takes off the reading. Elsewhere a writing thread would take turns on a core with a
// reading thread, and the switches between them cost more than the writing.
TEST(TwoCores, ADocumentIsWrittenOnAThreadOfItsOwnOnlyWhereACoreIsLeftForIt) {
    const unsigned cores = UsableCores();
    const Bytes document = test::MakeDocument(3 << 20, 11);
    const std::string text = Mime(document);
    struct Way {
        const char* cores;
        bool toDisk;
        bool waits;          // the output may wait for a reader
        bool writingThread;  // a thread that reads nothing writes
    };
    const Way ways[] = {{"1", false, false, false}, {"1", true, false, false},
                        {"1", false, true, true},   {"2", false, false, false},
                        {"2", false, true, true},   {"2", true, false, true},
                        {"3", false, false, true},  {"3", true, false, true}};
    for (const Way& way : ways) {
        if (cores < unsigned(std::stoi(way.cores))) continue;
        SCOPED_TRACE(std::string(way.cores) + " cores" + (way.toDisk ? ", to a disk" : "") +
                     (way.waits ? ", into a pipe" : ""));
        const test::EnvironmentSetting setting("B64PDF_CORES", way.cores);
        std::set<std::thread::id> readers, writers;
        ThreadNotes source(readers);
        source.WriteBuffer(text.data(), text.size());
        source.SetPosition(0);
        readers.clear();
        struct Target final : DocumentTarget {
            Target(std::set<std::thread::id>& writers, bool disk, bool waits)
                : output(writers, waits), toDisk(disk) {}
            TStream& Open(std::size_t) override { return output; }
            bool WritesToDisk() const override { return toDisk; }
            ThreadNotes output;
            bool toDisk;
        } target(writers, way.toDisk, way.waits);
        ASSERT_EQ(ExtractDocuments(source, target, Scope::All), 1u);
        const std::lock_guard lock(ThreadNotes::mutex);
        EXPECT_EQ(readers.size(), way.toDisk || way.cores == std::string("1") ? 1u : 2u);
        std::size_t others = 0;
        for (const std::thread::id& writer : writers) others += readers.count(writer) == 0;
        EXPECT_EQ(others, way.writingThread ? 1u : 0u);
    }
}

}  // namespace
}  // namespace b64pdf
