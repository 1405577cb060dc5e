// The passes over the source that find its documents: the stretches in the standard alphabet
// first; when none holds a document, the source read once more, as one text when it holds no "-"
// or "_", else at once for the URL-safe stretches (which write as they go) and the whole text in
// either alphabet (only counted; they stop where a document of the URL-safe stretches is being
// decoded, and count once more if it breaks off); and when only the whole text holds documents,
// a last pass that writes them. Each pass is one forward reading from where the source stood.
#pragma once

#include <cstddef>

#include "extract/pass/document_writer.h"
#include "extract/pass/reading.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace b64pdf {

// Counts the documents and keeps none of their bytes: a reading that only locates them.
class CountingTarget : public DocumentTarget {
  public:
    bool OnlyCounts() const override { return true; }
    TStream& Open(std::size_t) override {
        throw EStreamError("Documents that are only counted have no stream");
    }
};

// Reads `source` from its position in as many passes as it takes and writes the documents found
// to `target` (the first, or all of them for Scope::All); a target that lists is told each one
// as it is found, at its offset in the source. Returns how many.
std::size_t ReadPasses(TStream& source, DocumentTarget& target, Scope scope);

}  // namespace b64pdf
