// The program's one command: recover the PDF document from a file of Base64 text.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"

namespace b64pdf {

// Shows a message to the user and returns once they have seen it ("ok" after a success).
using ShowMessageFn = std::function<void(const std::string&)>;

// The full paths of the outputs that one run has named so far: a later source of the same run
// never gets one of them.
using OutputNames = std::set<std::string>;

// Decodes the file at `sourcePath`, writes its document beside it under the time-stamped name of
// MakeOutputFileName, shows "ok" while both files are still open and shared with nobody, and
// returns the output's path. A link at that name is not followed: it fails the creation. With
// `taken`, the clock is read again until the name is none of those, and the name is added.
// Raises EFOpenError, EFCreateError, EReadError, EWriteError, EOutOfMemory or ENoDocument.
//
// What remains at the output's path after a failure: a file that was there keeps its bytes
// unless the document's writing had begun; a file that the command created is removed (while
// still held) when it holds nothing, and keeps the part written before a failed write.
std::string ExtractDocument(const std::string& sourcePath, const ShowMessageFn& showMessage,
                            OutputNames* taken = nullptr);

// The same with the output's path given; a link there is followed.
void ExtractDocumentTo(const std::string& sourcePath, const std::string& outputPath,
                       const ShowMessageFn& showMessage);

// The same into a stream that the caller holds, such as standard output.
void ExtractDocumentTo(const std::string& sourcePath, TStream& output,
                       const ShowMessageFn& showMessage);

// Every whole document of the source, in its order: the first under the time-stamped name of
// one clock reading, the next ones with a serial number before ".pdf" (NAME_hh_nn_ss_zzz_2.pdf,
// NAME_hh_nn_ss_zzz_3.pdf, ...). Returns their paths. Fails as ExtractDocument does; with
// ENoDocument when there is none, and then no file of the run remains.
std::vector<std::string> ExtractAllDocuments(const std::string& sourcePath,
                                             OutputNames* taken = nullptr);

// Every whole document of the source, without writing any.
struct SourceDocument {
    std::uint64_t size;
    std::int64_t offset;  // where its Base64 text begins in the source
};
std::vector<SourceDocument> ListDocuments(const std::string& sourcePath);

// As a source path: standard input.
inline constexpr std::string_view kStandardStream = "-";

}  // namespace b64pdf
