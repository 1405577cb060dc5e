// The extraction over streams: finding the document in the decoded source and copying it out.
#pragma once

#include "platform/stream.h"

namespace b64pdf {

// The work of the above over streams. `source` is read from its position on. Returns false,
// having written nothing, when the decoded bytes hold no document.
// CopyDocument writes as it decodes and cuts `output` back to the document's end at the close;
// StreamDocument writes only the document's bytes, decoding twice.
bool CopyDocument(TStream& source, TStream& output);
bool StreamDocument(TStream& source, TStream& output);

}  // namespace b64pdf
