// The program's one command: recover the PDF document from a file of Base64 text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "extract/copy.h"
#include "extract/outputs/output_name.h"
#include "platform/path.h"
#include "platform/stream.h"

namespace b64pdf {

// Shows a message to the user and returns once they have seen it ("ok" after a success).
using ShowMessageFn = std::function<void(const std::string&)>;

// Told how far the source has been read: `read` bytes of `size` (-1 when its size is unknown).
using ProgressFn = std::function<void(std::int64_t read, std::int64_t size)>;

// Where a run's new files go, under which names, and whom it tells how far it is.
struct ExtractOptions {
    // The directory of the new files; empty: beside the source (which standard input and other
    // files that are no regular file do not have).
    std::string directory;
    // Each document under the file name that the text before its Base64 text gives (a mail
    // part's filename, a JSON "fileName", an XML filename attribute), made safe and numbered
    // " (2)", " (3)", ... where taken; a document without one under the time-stamped name.
    bool senderNames = false;
    // Told after every read of the source, when set.
    ProgressFn progress;
    // The source file shared with nobody while the run holds it, rather than with other readers.
    bool sourceAlone = false;
    // The names given so far, shared by the copies of these options: one run's.
    std::shared_ptr<OutputNames> names = std::make_shared<OutputNames>();
};

// Decodes the file at `sourcePath`, writes its document into a new hidden file beside it (or in
// the options' directory), gives it the time-stamped name of MakeOutputFileName once whole, shows
// "ok" while both files are still open (the output shared with nobody), and returns the output's
// path. Whatever is at that name already (a file, a link, a directory) is left alone: the name of
// a later clock reading is taken (see OutputNames). Raises EFOpenError, EFCreateError, EReadError, EWriteError, EOutOfMemory or
// ENoDocument; after any failure no file of the run remains.
std::string ExtractDocument(const std::string& sourcePath, const ShowMessageFn& showMessage,
                            const ExtractOptions& options = {});

// The same with the output's path given (see OpenOutputAt): a file there is replaced only by a
// whole document, and stays exactly as it was after any failure.
void ExtractDocumentTo(const std::string& sourcePath, const std::string& outputPath,
                       const ShowMessageFn& showMessage, const ExtractOptions& options = {});

// The same into a stream that the caller holds, such as standard output.
void ExtractDocumentTo(const std::string& sourcePath, TStream& output,
                       const ShowMessageFn& showMessage, const ExtractOptions& options = {});

// Told the path of each document as soon as it is written whole.
using WrittenFn = std::function<void(const std::string&)>;

// Every whole document of the source, in its order: the first under a time-stamped name, the
// next ones with a serial number before ".pdf" (NAME_hh_nn_ss_zzz_2.pdf, NAME_hh_nn_ss_zzz_3.pdf,
// ...), taken by the rule of ExtractDocument. Returns how many were written. Fails as
// ExtractDocument does (with ENoDocument when there is none); the documents written whole before
// a failure stay, the one being written goes.
std::size_t ExtractAllDocuments(const std::string& sourcePath, const WrittenFn& written = {},
                                const ExtractOptions& options = {});

// Tells `list` every whole document of the source as it is found, without writing any. Returns
// how many; raises ENoDocument when there is none.
std::size_t ListDocuments(const std::string& sourcePath, const ListingSink& list,
                          const ExtractOptions& options = {});

}  // namespace b64pdf
