#include "extract/extract.h"

#include <memory>
#include <new>

#include "extract/outputs/output_file.h"
#include "extract/outputs/output_name.h"
#include "platform/clock.h"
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

// The source as it is read, telling `progress` how far after every read. Invariant: at_ is
// the source's position.
class ReportedSource final : public TStream {
  public:
    ReportedSource(std::unique_ptr<TStream> source, const ProgressFn& progress)
        : source_(std::move(source)), progress_(progress) {
        if (source_->CanSeek()) {
            size_ = source_->Size();
            at_ = source_->Position();
        }
    }

    std::size_t Read(void* buffer, std::size_t count) override {
        const std::size_t n = source_->Read(buffer, count);
        at_ += static_cast<std::int64_t>(n);
        progress_(at_, size_);
        return n;
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        return source_->Write(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return at_ = source_->Seek(offset, origin);
    }
    void SetSize(std::int64_t size) override { source_->SetSize(size); }
    bool CanSeek() override { return source_->CanSeek(); }

  private:
    std::unique_ptr<TStream> source_;
    const ProgressFn& progress_;
    std::int64_t size_ = -1;
    std::int64_t at_ = 0;
};

// The source, able to go back to any place already read: a file as it is; a pipe, a FIFO or
// standard input through a temporary copy of what was read. `permissions` become the source
// file's, for a new output.
std::unique_ptr<TStream> OpenSource(const std::string& path, TFilePermissions& permissions,
                                    const ExtractOptions& options) {
    std::unique_ptr<TStream> source;
    if (path == kStandardStream) {
        source = StandardInputStream();
    } else {
        const auto mode =
            options.sourceAlone ? TFileStream::Mode::OpenReadAlone : TFileStream::Mode::OpenRead;
        auto file = std::make_unique<TFileStream>(path, mode);
        permissions = file->Permissions();
        source = std::move(file);
    }
    if (options.progress)
        source = std::make_unique<ReportedSource>(std::move(source), options.progress);
    if (source->CanSeek()) return source;
    return std::make_unique<TSpoolStream>(std::move(source));
}

using OpenOutputFn = std::function<std::unique_ptr<TOutput>(TFilePermissions)>;

// The first document of the source into the output that `openOutput` gives, once the source is
// open. Returns the path of the file that stays, if any.
std::string Extract(const std::string& sourcePath, const OpenOutputFn& openOutput,
                    const ShowMessageFn& showMessage, const ExtractOptions& options) {
    return OutOfMemoryAsFailure([&] {
        // Released in the order source, then output, on every path: members die in reverse
        // order. An output not committed goes then.
        struct Files {
            std::unique_ptr<TOutput> output;
            std::unique_ptr<TStream> source;
        } files;
        TFilePermissions permissions;
        files.source = OpenSource(sourcePath, permissions, options);
        files.output = openOutput(permissions);
        if (!CopyDocument(*files.source, files.output->Stream())) throw NoDocument(sourcePath);
        files.output->Commit();
        showMessage("ok");
        return files.output->Path();
    });
}

// The output of a source's document under a time-stamped name: a hidden file beside the name
// of `clock` (read as the document begins), which takes that name or a later reading's once the
// document is whole.
std::unique_ptr<TOutput> StampedOutput(OutputNames& names, const std::string& stampBase,
                                       TSystemTime& clock, unsigned serial,
                                       TFilePermissions permissions) {
    const std::string first = MakeOutputFileName(stampBase, clock, serial);
    return std::make_unique<TOutput>(
        CreateSideFile(first, first, permissions),
        [&names, stampBase, &clock, serial](TFileStream& file) {
            names.TakeStamped(file, stampBase, clock, serial);
        });
}

// The documents of one source, each into a new file of its own, made when the document begins
// and named once it is whole: under the name the text before it gives, when wanted and given,
// else under the time-stamped name (the first) or a serial one after it, which follow one clock
// reading. Invariant: at most one file is being written, and it goes unless committed.
class DocumentFiles final : public DocumentTarget {
  public:
    DocumentFiles(const std::string& sourcePath, const ExtractOptions& options,
                  TFilePermissions permissions, const WrittenFn& written)
        : stampBase_(StampBase(sourcePath, options.directory)),
          directory_(OutputDirectory(sourcePath, options.directory)),
          senderNames_(options.senderNames),
          names_(*options.names),
          permissions_(permissions),
          written_(written),
          clock_(GetLocalClock()) {}

    bool WantsNames() const override { return senderNames_; }
    bool WritesToDisk() const override { return true; }
    void Named(const std::string& name) override { name_ = name; }
    TStream& Open(std::size_t index) override {
        output_ = Create(index);
        return output_->Stream();
    }
    void Drop(std::size_t) override { output_.reset(); }
    void Done(std::size_t, std::uint64_t) override {
        output_->Commit();
        const std::string path = output_->Path();
        output_.reset();
        if (written_) written_(path);
    }

  private:
    std::unique_ptr<TOutput> Create(std::size_t index) {
        if (name_.empty()) {
            // The first document's reading is that of its beginning; the serial names follow it.
            if (index == 0) clock_ = GetLocalClock();
            return StampedOutput(names_, stampBase_, clock_, static_cast<unsigned>(index + 1),
                                 permissions_);
        }
        const std::string path = directory_ + name_;
        return std::make_unique<TOutput>(
            CreateSideFile(path, path, permissions_),
            [this, name = name_](TFileStream& file) { names_.TakeNumbered(file, directory_, name); });
    }

    std::string stampBase_;
    std::string directory_;
    bool senderNames_;
    OutputNames& names_;
    TFilePermissions permissions_;
    const WrittenFn& written_;
    std::string name_;   // the name of the document about to begin, if it has one
    TSystemTime clock_;  // the reading that the time-stamped and serial names follow
    std::unique_ptr<TOutput> output_;
};

// The documents of the source in `scope`, each into a file of its own. Returns how many.
std::size_t ExtractToFiles(const std::string& sourcePath, const WrittenFn& written,
                           const ExtractOptions& options, Scope scope) {
    return OutOfMemoryAsFailure([&] {
        TFilePermissions permissions;
        const auto source = OpenSource(sourcePath, permissions, options);
        DocumentFiles files(sourcePath, options, permissions, written);
        const std::size_t count = ExtractDocuments(*source, files, scope);
        if (count == 0) throw NoDocument(sourcePath);
        return count;
    });
}

}  // namespace

std::string ExtractDocument(const std::string& sourcePath, const ShowMessageFn& showMessage,
                            const ExtractOptions& options) {
    if (options.senderNames) {
        std::string path;
        ExtractToFiles(
            sourcePath, [&](const std::string& written) { path = written; }, options, Scope::First);
        showMessage("ok");
        return path;
    }
    const std::string stampBase = StampBase(sourcePath, options.directory);
    TSystemTime clock;
    return Extract(
        sourcePath,
        [&](TFilePermissions permissions) {
            clock = GetLocalClock();
            return StampedOutput(*options.names, stampBase, clock, 1, permissions);
        },
        showMessage, options);
}

void ExtractDocumentTo(const std::string& sourcePath, const std::string& outputPath,
                       const ShowMessageFn& showMessage, const ExtractOptions& options) {
    Extract(
        sourcePath,
        [&](TFilePermissions permissions) {
            return OpenOutputAt(outputPath, permissions, sourcePath);
        },
        showMessage, options);
}

void ExtractDocumentTo(const std::string& sourcePath, TStream& output,
                       const ShowMessageFn& showMessage, const ExtractOptions& options) {
    Extract(
        sourcePath, [&](TFilePermissions) { return std::make_unique<TOutput>(output); },
        showMessage, options);
}

std::size_t ExtractAllDocuments(const std::string& sourcePath, const WrittenFn& written,
                                const ExtractOptions& options) {
    return ExtractToFiles(sourcePath, written, options, Scope::All);
}

std::size_t ListDocuments(const std::string& sourcePath, const ListingSink& list,
                          const ExtractOptions& options) {
    return OutOfMemoryAsFailure([&] {
        TFilePermissions permissions;
        const auto source = OpenSource(sourcePath, permissions, options);
        const std::size_t count = ListDocuments(*source, list);
        if (count == 0) throw NoDocument(sourcePath);
        return count;
    });
}

}  // namespace b64pdf
