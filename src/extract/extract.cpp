#include "extract/extract.h"

#include <memory>
#include <new>

#include "extract/output_file.h"
#include "platform/errors.h"
#include "platform/path.h"

namespace b64pdf {

namespace {

ENoDocument NoDocument(const std::string& sourcePath) {
    if (sourcePath == kStandardStream)
        return ENoDocument("No PDF document found in standard input");
    return ENoDocument("No PDF document found in \"" + ExpandFileName(sourcePath) + "\"");
}

// Runs `command`; memory refused anywhere in it, the standard library included, is the program's
// own failure. Everything the command held is released by then.
template <class Command>
auto OutOfMemoryAsFailure(Command&& command) {
    try {
        return command();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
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

using OpenOutputFn = std::function<std::unique_ptr<TOutput>(TFilePermissions)>;

// The first document of the source into the output that `openOutput` gives, once the source is
// open. Returns the path of the file that stays, if any.
std::string Extract(const std::string& sourcePath, const OpenOutputFn& openOutput,
                    const ShowMessageFn& showMessage) {
    return OutOfMemoryAsFailure([&] {
        // Released in the order source, then output, on every path: members die in reverse
        // order. An output not committed goes then.
        struct Files {
            std::unique_ptr<TOutput> output;
            std::unique_ptr<TStream> source;
        } files;
        TFilePermissions permissions;
        files.source = OpenSource(sourcePath, permissions);
        files.output = openOutput(permissions);
        if (!CopyDocument(*files.source, files.output->Stream())) throw NoDocument(sourcePath);
        files.output->Commit();
        showMessage("ok");
        return files.output->Path();
    });
}

}  // namespace

std::string ExtractDocument(const std::string& sourcePath, const ShowMessageFn& showMessage) {
    return Extract(
        sourcePath,
        [&](TFilePermissions permissions) {
            return std::make_unique<TOutput>(CreateStampedFile(sourcePath, permissions), "");
        },
        showMessage);
}

void ExtractDocumentTo(const std::string& sourcePath, const std::string& outputPath,
                       const ShowMessageFn& showMessage) {
    Extract(
        sourcePath,
        [&](TFilePermissions permissions) { return OpenOutputAt(outputPath, permissions); },
        showMessage);
}

void ExtractDocumentTo(const std::string& sourcePath, TStream& output,
                       const ShowMessageFn& showMessage) {
    Extract(
        sourcePath, [&](TFilePermissions) { return std::make_unique<TOutput>(output); },
        showMessage);
}

namespace {

// The documents of one source, each into a new file of its own beside it, made when the
// document begins and committed once it is whole. Invariant: at most one file is being written,
// and it goes unless committed.
class SerialFiles final : public DocumentTarget {
  public:
    SerialFiles(const std::string& sourcePath, TFilePermissions permissions,
                const WrittenFn& written)
        : sourcePath_(sourcePath), permissions_(permissions), written_(written) {}

    TStream& Open(std::size_t index) override {
        if (index == 0) {
            output_ = std::make_unique<TOutput>(CreateStampedFile(sourcePath_, permissions_), "");
            first_ = output_->Path();
        } else {
            std::string path = first_;
            path.insert(path.size() - 4, std::to_string(index + 1));
            output_ = std::make_unique<TOutput>(
                std::make_unique<TFileStream>(path, TFileStream::Mode::CreateNew, permissions_),
                "");
        }
        return output_->Stream();
    }
    void Drop(std::size_t) override { output_.reset(); }
    void Done(std::size_t, std::uint64_t) override {
        output_->Commit();
        const std::string path = output_->Path();
        output_.reset();
        paths_.push_back(path);
        if (written_) written_(path);
    }
    const std::vector<std::string>& Paths() const { return paths_; }

  private:
    std::string sourcePath_;
    TFilePermissions permissions_;
    const WrittenFn& written_;
    std::string first_;  // the first document's path, which the serial names follow
    std::unique_ptr<TOutput> output_;
    std::vector<std::string> paths_;
};

}  // namespace

std::vector<std::string> ExtractAllDocuments(const std::string& sourcePath,
                                             const WrittenFn& written) {
    return OutOfMemoryAsFailure([&] {
        TFilePermissions permissions;
        const auto source = OpenSource(sourcePath, permissions);
        SerialFiles files(sourcePath, permissions, written);
        if (ExtractDocuments(*source, files, Scope::All) == 0) throw NoDocument(sourcePath);
        return files.Paths();
    });
}

std::vector<DocumentInfo> ListDocuments(const std::string& sourcePath) {
    return OutOfMemoryAsFailure([&] {
        TFilePermissions permissions;
        const auto source = OpenSource(sourcePath, permissions);
        std::vector<DocumentInfo> list = ListDocuments(*source);
        if (list.empty()) throw NoDocument(sourcePath);
        return list;
    });
}

}  // namespace b64pdf
