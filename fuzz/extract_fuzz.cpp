// The extraction over memory streams, CopyDocument and StreamDocument, against the model: decode
// everything literally, then locate the document.
//
// Input: the source text as it stands.
#include "extract/copy.h"
#include "extract/extract.h"
#include "model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b64pdf;
    using namespace b64pdf::fuzz;
    const Bytes text(data, data + size);
    const std::optional<Bytes> expected = ExpectedDocument(text);
    for (const bool streamed : {false, true}) {
        const char* which = streamed ? "StreamDocument" : "CopyDocument";
        TMemoryStream source, output;
        source.WriteBuffer(text.data(), text.size());
        source.SetPosition(0);
        const bool found = streamed ? StreamDocument(source, output) : CopyDocument(source, output);
        Check(found == expected.has_value(), "found a document where the model has none, or not",
              which);
        const Bytes written(output.Memory(), output.Memory() + output.DataSize());
        Check(written == expected.value_or(Bytes{}), "wrote other bytes than the model's document",
              which);
    }
    return 0;
}
