#include "extract/extract.h"

#include <memory>

#include "extract/copy.h"
#include "extract/output_name.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/path.h"
#include "platform/signals.h"

namespace b64pdf {

namespace {

ENoDocument NoDocument(const std::string& sourcePath) {
    if (sourcePath == kStandardStream)
        return ENoDocument("No PDF document found in standard input");
    return ENoDocument("No PDF document found in \"" + ExpandFileName(sourcePath) + "\"");
}

// The source, able to go back to any place already read: a file as it is; a pipe, a FIFO or
// standard input through a temporary copy of what was read. `permissions` become the source
// file's, for a new output.
std::unique_ptr<TStream> OpenSource(const std::string& path, TFilePermissions& permissions) {
    std::unique_ptr<TStream> source;
    if (path == kStandardStream) {
        source = StandardInputStream();
    } else {
        auto file = std::make_unique<TFileStream>(path, TFileStream::Mode::OpenRead);
        permissions = file->Permissions();
        source = std::move(file);
    }
    if (source->CanSeek()) return source;
    return std::make_unique<TSpoolStream>(std::move(source));
}

// Whether a failure left the output without a byte; a stream that cannot tell holds something.
bool HoldsNothing(TFileStream& output) noexcept {
    try {
        return output.Size() == 0;
    } catch (const Exception&) {
        return false;
    }
}

// The output is a file at `outputPath` opened in `mode`, or else `stream`.
void Extract(const std::string& sourcePath, const std::string* outputPath, TFileStream::Mode mode,
             TStream* stream, const ShowMessageFn& showMessage) {
    // Released in the order source, then output, on every path: members die in reverse order.
    struct Files {
        std::unique_ptr<TFileStream> output;
        std::unique_ptr<TStream> source;
    } files;
    TFilePermissions permissions;
    files.source = OpenSource(sourcePath, permissions);
    TFileStream* created = nullptr;  // the output file, when this command made it
    if (outputPath != nullptr) {
        files.output = std::make_unique<TFileStream>(*outputPath, mode, permissions);
        if (files.output->Created()) created = files.output.get();
        stream = files.output.get();
    }
    TUnfinishedOutput unfinished(created);
    bool found = false;
    try {
        found = CopyDocument(*files.source, *stream);
    } catch (const Exception&) {
        if (created != nullptr && HoldsNothing(*created)) created->RemoveWhileHeld();
        throw;
    }
    if (!found) {
        if (created != nullptr) created->RemoveWhileHeld();
        throw NoDocument(sourcePath);
    }
    unfinished.Finish();
    showMessage("ok");
}

}  // namespace

void ExtractDocumentTo(const std::string& sourcePath, const std::string& outputPath,
                       const ShowMessageFn& showMessage) {
    Extract(sourcePath, &outputPath, TFileStream::Mode::Create, nullptr, showMessage);
}

void ExtractDocumentTo(const std::string& sourcePath, TStream& output,
                       const ShowMessageFn& showMessage) {
    Extract(sourcePath, nullptr, TFileStream::Mode::Create, &output, showMessage);
}

std::string ExtractDocument(const std::string& sourcePath, const ShowMessageFn& showMessage,
                            OutputNames* taken) {
    std::string outputPath = MakeOutputFileName(sourcePath, GetLocalClock());
    if (taken != nullptr) {
        // Within one millisecond the name comes out the same: wait for the next reading.
        while (taken->count(ExpandFileName(outputPath)) != 0)
            outputPath = MakeOutputFileName(sourcePath, GetLocalClock());
        taken->insert(ExpandFileName(outputPath));
    }
    Extract(sourcePath, &outputPath, TFileStream::Mode::CreateNoLink, nullptr, showMessage);
    return outputPath;
}

}  // namespace b64pdf
