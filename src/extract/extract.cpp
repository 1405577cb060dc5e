#include "extract/extract.h"

#include <memory>
#include <optional>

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

namespace {

// The time-stamped name beside the source, none of `taken`, which gets it.
std::string StampedName(const std::string& sourcePath, OutputNames* taken) {
    std::string outputPath = MakeOutputFileName(sourcePath, GetLocalClock());
    if (taken != nullptr) {
        // Within one millisecond the name comes out the same: wait for the next reading.
        while (taken->count(ExpandFileName(outputPath)) != 0)
            outputPath = MakeOutputFileName(sourcePath, GetLocalClock());
        taken->insert(ExpandFileName(outputPath));
    }
    return outputPath;
}

// The documents of one source, each into a file of its own beside it, created when the document
// begins and closed once it is whole; one that turns out cut off is removed again.
class SerialFiles final : public DocumentTarget {
  public:
    SerialFiles(std::string first, TFilePermissions permissions, OutputNames* taken)
        : first_(std::move(first)), permissions_(permissions), taken_(taken) {}

    TStream& Open(std::size_t index) override {
        std::string path = first_;
        if (index > 0) path.insert(path.size() - 4, std::to_string(index + 1));
        file_ = std::make_unique<TFileStream>(path, TFileStream::Mode::CreateNoLink, permissions_);
        unfinished_.emplace(file_->Created() ? file_.get() : nullptr);
        path_ = std::move(path);
        return *file_;
    }
    void Drop(std::size_t) override {
        if (file_->Created()) file_->RemoveWhileHeld();
        Close();
    }
    void Done(std::size_t, std::uint64_t) override {
        unfinished_->Finish();
        if (taken_ != nullptr) taken_->insert(ExpandFileName(path_));
        written_.push_back(path_);
        Close();
    }
    // After a failure: the file being written goes if this run made it and it holds nothing.
    void Abandon() noexcept {
        if (file_ && file_->Created() && HoldsNothing(*file_)) file_->RemoveWhileHeld();
        Close();
    }
    const std::vector<std::string>& Written() const { return written_; }

  private:
    void Close() {
        unfinished_.reset();
        file_.reset();
    }

    std::string first_;
    TFilePermissions permissions_;
    OutputNames* taken_;
    std::unique_ptr<TFileStream> file_;
    std::optional<TUnfinishedOutput> unfinished_;
    std::string path_;
    std::vector<std::string> written_;
};

}  // namespace

std::string ExtractDocument(const std::string& sourcePath, const ShowMessageFn& showMessage,
                            OutputNames* taken) {
    const std::string outputPath = StampedName(sourcePath, taken);
    Extract(sourcePath, &outputPath, TFileStream::Mode::CreateNoLink, nullptr, showMessage);
    return outputPath;
}

std::vector<std::string> ExtractAllDocuments(const std::string& sourcePath, OutputNames* taken) {
    const std::string first = StampedName(sourcePath, taken);
    TFilePermissions permissions;
    const auto source = OpenSource(sourcePath, permissions);
    SerialFiles files(first, permissions, taken);
    try {
        if (ExtractDocuments(*source, files, Scope::All) == 0) throw NoDocument(sourcePath);
    } catch (const Exception&) {
        files.Abandon();
        throw;
    }
    return files.Written();
}

std::vector<SourceDocument> ListDocuments(const std::string& sourcePath) {
    TFilePermissions permissions;
    const auto source = OpenSource(sourcePath, permissions);
    std::vector<SourceDocument> list;
    for (const DocumentInfo& d : ListDocuments(*source)) list.push_back({d.size, d.offset});
    if (list.empty()) throw NoDocument(sourcePath);
    return list;
}

}  // namespace b64pdf
