// The extraction over streams: finding the documents in the source and writing them out.
#pragma once

#include <cstddef>

#include "extract/pass/document_writer.h"
#include "extract/pass/reading.h"
#include "platform/stream.h"

namespace b64pdf {

// Writes the documents of `source`, read from its position on, each to the stream that `target`
// opens for it: the first whole one, or all of them in the order of the source. Returns how many
// were written. `source` must allow going back to where it stood.
//
// The Base64 text of one document is one stretch of the source (see TextReader), in one of its
// four groupings (see Groupings), or the whole source read as one text, as a plain decoder would
// read it; ReadPasses tells in which order they are tried. No document is ever set aside in the
// temporary directory.
std::size_t ExtractDocuments(TStream& source, DocumentTarget& target, Scope scope);

// The first whole document into `output` at its position. Returns false, having written nothing,
// when there is none.
bool CopyDocument(TStream& source, TStream& output);

// Tells `list` every whole document as it is found, without writing or holding any of its
// bytes; their offsets are those of the source. Returns how many.
std::size_t ListDocuments(TStream& source, const ListingSink& list);

}  // namespace b64pdf
