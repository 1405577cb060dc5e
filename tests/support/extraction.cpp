/*
 * Runs the extraction or the listing over a source and turns what it delivers through streams or
 * callbacks into plain values a test can compare. Failures of the extraction are not caught here,
 * so they reach the test as exceptions.
 */
#include "support/extraction.h"

#include <memory>

#include "extract/copy.h"
#include "extract/extract.h"

namespace b64pdf::test {

Bytes CopyOut(TStream& source, ScriptedStream& output) {
    // The marker replaces the output's content, so bytes written before the run found no document
    // do not show.
    if (!CopyDocument(source, output)) return {'<', 'n', 'o', 'n', 'e', '>'};
    return output.Content();
}

Bytes CopyOut(TStream& source, bool pipe) {
    ScriptedStream output(pipe ? kPipe : StreamScript{});
    return CopyOut(source, output);
}

std::vector<Bytes> AllOut(TStream& source) {
    struct Each final : DocumentTarget {
        std::vector<std::unique_ptr<TMemoryStream>> streams;
        TStream& Open(std::size_t index) override {
            // Indexes may come in any order: the gap is filled with null pointers until each is
            // opened.
            if (index >= streams.size()) streams.resize(index + 1);
            // Opening an index again drops what its earlier stream held.
            streams[index] = std::make_unique<TMemoryStream>();
            return *streams[index];
        }
    } each;
    // A document cut off last leaves a stream that counts for none.
    each.streams.resize(ExtractDocuments(source, each, Scope::All));
    // Each stream kept by the count is dereferenced, so each index below it must have been opened.
    std::vector<Bytes> all;
    for (const auto& s : each.streams) all.emplace_back(s->Memory(), s->Memory() + s->DataSize());
    return all;
}

std::vector<DocumentInfo> Listed(TStream& source) {
    std::vector<DocumentInfo> found;
    ListDocuments(source, [&](const DocumentInfo& d) { found.push_back(d); });
    return found;
}

std::vector<DocumentInfo> Listed(const std::string& path) {
    std::vector<DocumentInfo> found;
    ListDocuments(path, [&](const DocumentInfo& d) { found.push_back(d); });
    return found;
}

}  // namespace b64pdf::test
