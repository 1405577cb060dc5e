// The extraction run over streams in memory, its results as bytes.
#pragma once

#include <string>
#include <vector>

#include "extract/pass/reading.h"
#include "platform/stream.h"
#include "support/bytes.h"
#include "support/scripted_stream.h"

namespace b64pdf::test {

// The first document of `source` by CopyDocument, as `output` took it; "<none>" when there is
// none.
Bytes CopyOut(TStream& source, ScriptedStream& output);
// The same into a memory stream or a pipe.
Bytes CopyOut(TStream& source, bool pipe);
// Every document of `source` by ExtractDocuments, in order, each as written.
std::vector<Bytes> AllOut(TStream& source);

// Every document that a listing of `source` tells, in order.
std::vector<DocumentInfo> Listed(TStream& source);
// The same for the file at `path` (ENoDocument when it holds none).
std::vector<DocumentInfo> Listed(const std::string& path);

}  // namespace b64pdf::test
