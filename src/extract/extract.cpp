#include "extract/extract.h"

#include <memory>

#include "extract/copy.h"
#include "extract/output_name.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/path.h"

namespace b64pdf {

namespace {

ENoDocument NoDocument(const std::string& sourcePath) {
    return ENoDocument("No PDF document found in \"" + ExpandFileName(sourcePath) + "\"");
}

}  // namespace

void ExtractDocumentTo(const std::string& sourcePath, const std::string& outputPath,
                       const ShowMessageFn& showMessage) {
    // Released in the order source, then output, on every path: members die in reverse order.
    struct Files {
        std::unique_ptr<TFileStream> output;
        std::unique_ptr<TFileStream> source;
    } files;
    files.source = std::make_unique<TFileStream>(sourcePath, TFileStream::Mode::OpenRead);
    files.output = std::make_unique<TFileStream>(outputPath, TFileStream::Mode::Create);
    if (!CopyDocument(*files.source, *files.output)) {
        files.source.reset();
        files.output.reset();
        DeleteFileAt(outputPath);
        throw NoDocument(sourcePath);
    }
    showMessage("ok");
}

std::string ExtractDocument(const std::string& sourcePath, const ShowMessageFn& showMessage) {
    const TSystemTime clock = GetLocalClock();
    std::string outputPath = MakeOutputFileName(sourcePath, clock);
    ExtractDocumentTo(sourcePath, outputPath, showMessage);
    return outputPath;
}

void ExtractDocumentToStream(const std::string& sourcePath, TStream& output) {
    TFileStream source(sourcePath, TFileStream::Mode::OpenRead);
    if (!CopyDocument(source, output)) throw NoDocument(sourcePath);
}

}  // namespace b64pdf
