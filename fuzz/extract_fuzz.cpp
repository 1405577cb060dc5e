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
#include "extract/outputs/safe_name.h"
#include "extract/pass/sizes.h"
#include "model.h"
#include "pick_sizes.h"
#include "platform/errors.h"
#include "support/extraction.h"

namespace {

b64pdf::fuzz::Bytes CopyChecked(b64pdf::TStream& source, bool pipe) {
    b64pdf::test::ScriptedStream out(pipe ? b64pdf::test::kPipe : b64pdf::test::StreamScript{});
    try {
        return b64pdf::test::CopyOut(source, out);
    } catch (const b64pdf::ENoDocument&) {
        if (!pipe) throw;
        // A document that breaks off once the pipe's head hold is full fails the run, having
        // written part of it; the model's document, if any, came later. (The hold counts the
        // bytes received, those held after a trailer that is not the last included, so what
        // reached the pipe may be less than the hold.)
        b64pdf::fuzz::Check(!out.Content().empty(),
                            "a cut-off document failed the run without writing any of it");
        return {};
    }
}

}  // namespace

// Says at the end which sizes the runs took.
void ReportSizes() {
    std::fprintf(stderr, "sizes explored: %s\n", b64pdf::fuzz::ExploredSizes().c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b64pdf;
    using namespace b64pdf::fuzz;
    static const bool reporting = std::atexit(ReportSizes) == 0;
    (void)reporting;
    UseSizes(PickedSizes(data, size));
    const Bytes text(data + PickedTextStart(size), data + size);
    // Read by one thread, or (where the machine has two cores) by two at places of their own,
    // the one taken by the text's size.
    test::ScriptedStream source(text, {.parallel = text.size() / 2 % 2 == 1});
    // The first document is the first of all of them.
    const std::vector<Bytes> all = ExpectedDocuments(text, true);
    source.SetPosition(0);
    // Into a file or into a pipe, the one taken by the text's size.
    const bool pipe = text.size() % 2 == 1;
    const Bytes copied = CopyChecked(source, pipe);
    Check(copied.empty() || copied == (all.empty() ? Bytes{'<', 'n', 'o', 'n', 'e', '>'} : all[0]),
          "wrote other bytes than the model's document", pipe ? "into a pipe" : "into a file");
    // Every document, each into a stream of its own.
    struct Each final : DocumentTarget {
        std::vector<std::unique_ptr<test::TMemoryStream>> outputs;
        TStream& Open(std::size_t index) override {
            if (index == outputs.size()) outputs.push_back(std::make_unique<test::TMemoryStream>());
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
