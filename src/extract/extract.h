// The program's one command: recover the PDF document from a file of Base64 text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/copy.h"
#include "platform/stream.h"

namespace b64pdf {

// Shows a message to the user and returns once they have seen it ("ok" after a success).
using ShowMessageFn = std::function<void(const std::string&)>;

// Decodes the file at `sourcePath`, writes its document into a new file beside it under the
// time-stamped name of MakeOutputFileName, shows "ok" while both files are still open, and
// returns the output's path. Whatever is at that name already (a file, a link, a directory) is
// left alone: the name of a later clock reading is taken (see CreateStampedFile). Raises
// EFOpenError, EFCreateError, EReadError, EWriteError, EOutOfMemory or ENoDocument; after any
// failure no file of the run remains.
std::string ExtractDocument(const std::string& sourcePath, const ShowMessageFn& showMessage);

// The same with the output's path given (see OpenOutputAt): a file there is replaced only by a
// whole document, and stays exactly as it was after any failure.
void ExtractDocumentTo(const std::string& sourcePath, const std::string& outputPath,
                       const ShowMessageFn& showMessage);

// The same into a stream that the caller holds, such as standard output.
void ExtractDocumentTo(const std::string& sourcePath, TStream& output,
                       const ShowMessageFn& showMessage);

// Told the path of each document as soon as it is written whole.
using WrittenFn = std::function<void(const std::string&)>;

// Every whole document of the source, in its order: the first under a time-stamped name, the
// next ones with a serial number before ".pdf" (NAME_hh_nn_ss_zzz_2.pdf, NAME_hh_nn_ss_zzz_3.pdf,
// ...); a serial name that is taken fails the run. Returns their paths. Fails as ExtractDocument
// does (with ENoDocument when there is none); the documents written whole before a failure stay,
// the one being written goes.
std::vector<std::string> ExtractAllDocuments(const std::string& sourcePath,
                                             const WrittenFn& written = {});

// Every whole document of the source, without writing any. Raises ENoDocument when there is none.
std::vector<DocumentInfo> ListDocuments(const std::string& sourcePath);

// As a source path: standard input.
inline constexpr std::string_view kStandardStream = "-";

}  // namespace b64pdf
