// The extraction over memory streams, into a file and into a pipe, against the model: decode
// everything literally, then locate the document.
//
// Input: the source text as it stands.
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
    const std::optional<Bytes> expected = ExpectedDocument(text);
    for (const bool pipe : {false, true}) {
        const char* which = pipe ? "into a pipe" : "into a file";
        TMemoryStream source;
        source.WriteBuffer(text.data(), text.size());
        source.SetPosition(0);
        const Bytes written = CopyOut(source, pipe);
        Check(written == expected.value_or(Bytes{'<', 'n', 'o', 'n', 'e', '>'}),
              "wrote other bytes than the model's document", which);
    }
    return 0;
}
