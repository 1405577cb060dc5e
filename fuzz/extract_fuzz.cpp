// The extraction over memory streams, into a file and into a pipe, and of every document, against
// the model: the rules written out plainly over the whole text at once.
//
// Input: the source text as it stands.
#include <memory>
#include "extract/copy.h"

#include "extract/extract.h"
#include "model.h"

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
        return b64pdf::CopyDocument(source, out) ? out.content : none;
    }
    b64pdf::TMemoryStream out;
    if (!b64pdf::CopyDocument(source, out)) return none;
    return b64pdf::fuzz::Bytes(out.Memory(), out.Memory() + out.DataSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b64pdf;
    using namespace b64pdf::fuzz;
    const Bytes text(data, data + size);
    TMemoryStream source;
    source.WriteBuffer(text.data(), text.size());
    // The first document is the first of all of them.
    const std::vector<Bytes> all = ExpectedDocuments(text, true);
    source.SetPosition(0);
    // Into a file or into a pipe, the one taken by the input's size.
    const bool pipe = size % 2 == 1;
    Check(CopyOut(source, pipe) == (all.empty() ? Bytes{'<', 'n', 'o', 'n', 'e', '>'} : all[0]),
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
    return 0;
}
