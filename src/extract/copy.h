// The extraction over streams: finding the documents in the source and writing them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "extract/document_writer.h"
#include "platform/stream.h"

namespace b64pdf {

enum class Scope { First, All };

// Writes the documents of `source`, read from its position on, each to the stream that `target`
// opens for it: the first whole one, or all of them in the order of the source. Returns how many
// were written. `source` must allow going back to any place already read.
//
// The Base64 text of one document is one stretch of the source (see TextReader); the first whole
// document is the one whose header begins first, in the grouping as given or, where no document
// is found that way, in the stretch's other three groupings. When no stretch holds a whole
// document, in the standard alphabet or the URL-safe one, the source is read as one text, as a
// plain decoder would read it, in either alphabet.
std::size_t ExtractDocuments(TStream& source, DocumentTarget& target, Scope scope);

// The first whole document into `output` at its position. Returns false, having written nothing,
// when there is none.
bool CopyDocument(TStream& source, TStream& output);

struct DocumentInfo {
    std::uint64_t size;
    std::int64_t offset;  // where its Base64 text begins in the source
};

// Every whole document, without writing any.
std::vector<DocumentInfo> ListDocuments(TStream& source);

}  // namespace b64pdf
