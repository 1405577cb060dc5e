// The program's one command: recover the PDF document from a file of Base64 text.
#pragma once

#include <functional>
#include <string>

#include "platform/stream.h"

namespace b64pdf {

// Shows a message to the user and returns once they have seen it ("ok" after a success).
using ShowMessageFn = std::function<void(const std::string&)>;

// Decodes the file at `sourcePath`, writes its document beside it under the time-stamped name of
// MakeOutputFileName, shows "ok" while both files are still open and shared with nobody, and
// returns the output's path. Raises EFOpenError, EFCreateError, EReadError, EWriteError,
// EOutOfMemory or ENoDocument; with ENoDocument no output file remains.
std::string ExtractDocument(const std::string& sourcePath, const ShowMessageFn& showMessage);

// The same with the output's path given.
void ExtractDocumentTo(const std::string& sourcePath, const std::string& outputPath,
                       const ShowMessageFn& showMessage);

// The same into a stream that cannot be cut back, such as standard output: the document's extent
// is found first, then exactly its bytes are written.
void ExtractDocumentToStream(const std::string& sourcePath, TStream& output);

}  // namespace b64pdf
