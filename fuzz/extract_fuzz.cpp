// The extraction over memory streams, into a file and into a pipe, and of every document, against
// the model: the rules written out plainly over the whole text at once.
//
// Input: kPickBytes bytes that pick the buffer sizes (see pick_sizes.h), then the source text as
// it stands.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "extract/copy.h"
#include "extract/extract.h"
#include "extract/pass/hold_buffer.h"
#include "extract/outputs/safe_name.h"
#include "extract/pass/sizes.h"
#include "model.h"
#include "pick_sizes.h"
#include "platform/errors.h"

namespace {

// An output like a pipe: written in order, never sought or cut back.
class Pipe final : public b64pdf::TStream {
  public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        content.insert(content.end(), b, b + count);
        return count;
    }
    std::int64_t Seek(std::int64_t, b64pdf::SeekOrigin) override {
        b64pdf::fuzz::Fail("a pipe sought");
    }
    void SetSize(std::int64_t) override { b64pdf::fuzz::Fail("a pipe cut back"); }
    b64pdf::fuzz::Bytes content;
};

b64pdf::fuzz::Bytes CopyOut(b64pdf::TStream& source, bool pipe) {
    const b64pdf::fuzz::Bytes none{'<', 'n', 'o', 'n', 'e', '>'};
    if (pipe) {
        Pipe out;
        try {
            return b64pdf::CopyDocument(source, out) ? out.content : none;
        } catch (const b64pdf::ENoDocument&) {
            // A document that breaks off once the pipe's head hold is full fails the run, having
            // written part of it; the model's document, if any, came later. (The hold counts
            // the bytes received, those held after a trailer that is not the last included, so
            // what reached the pipe may be less than the hold.)
            b64pdf::fuzz::Check(!out.content.empty(),
                                "a cut-off document failed the run without writing any of it");
            return {};
        }
    }
    b64pdf::TMemoryStream out;
    if (!b64pdf::CopyDocument(source, out)) return none;
    return b64pdf::fuzz::Bytes(out.Memory(), out.Memory() + out.DataSize());
}

}  // namespace

// Says at the end how often the held bytes went to a temporary file (the small holds of the fuzz
// build make the fuzzer reach that path) and which sizes the runs took.
void ReportSpills() {
    std::fprintf(stderr, "held bytes spilled to a temporary file %llu times\n",
                 static_cast<unsigned long long>(b64pdf::HeldBytesSpills()));
    std::fprintf(stderr, "sizes explored: %s\n", b64pdf::fuzz::ExploredSizes().c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b64pdf;
    using namespace b64pdf::fuzz;
    static const bool reporting = std::atexit(ReportSpills) == 0;
    (void)reporting;
    UseSizes(PickedSizes(data, size));
    const Bytes text(data + PickedTextStart(size), data + size);
    TMemoryStream source;
    source.WriteBuffer(text.data(), text.size());
    // The first document is the first of all of them.
    const std::vector<Bytes> all = ExpectedDocuments(text, true);
    source.SetPosition(0);
    // Into a file or into a pipe, the one taken by the text's size.
    const bool pipe = text.size() % 2 == 1;
    const Bytes copied = CopyOut(source, pipe);
    Check(copied.empty() || copied == (all.empty() ? Bytes{'<', 'n', 'o', 'n', 'e', '>'} : all[0]),
          "wrote other bytes than the model's document", pipe ? "into a pipe" : "into a file");
    // Every document, each into a stream of its own.
    struct Each final : DocumentTarget {
        std::vector<std::unique_ptr<TMemoryStream>> outputs;
        TStream& Open(std::size_t index) override {
            if (index == outputs.size()) outputs.push_back(std::make_unique<TMemoryStream>());
            Check(index + 1 == outputs.size(), "a document opened out of turn");
            return *outputs[index];
        }
        void Drop(std::size_t index) override {
            Check(outputs.at(index)->DataSize() == 0, "a cut-off document left bytes");
            outputs.pop_back();
        }
    } each;
    source.SetPosition(0);
    const std::size_t count = ExtractDocuments(source, each, Scope::All);
    std::vector<Bytes> written;
    for (const auto& o : each.outputs)
        written.emplace_back(o->Memory(), o->Memory() + o->DataSize());
    Check(count == written.size(), "a count other than the documents written");
    Check(written == all, "other documents than the model's, with all");
    // The listing names the same documents.
    source.SetPosition(0);
    std::vector<DocumentInfo> listed;
    ListDocuments(source, [&](const DocumentInfo& d) { listed.push_back(d); });
    Check(listed.size() == all.size(), "a listing of other documents than the model's");
    for (std::size_t i = 0; i < listed.size(); ++i) {
        Check(listed[i].size == all[i].size(), "a listed size other than the model's");
        // A name read from the text before the document is one that is safe to write.
        Check(listed[i].name.empty() || SafeFileName(listed[i].name) == listed[i].name,
              "a listed name that is not safe");
    }
    return 0;
}
