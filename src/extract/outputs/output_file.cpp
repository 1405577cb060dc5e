#include "extract/outputs/output_file.h"

#include "extract/outputs/output_name.h"
#include "platform/errors.h"
#include "platform/path.h"

namespace b64pdf {

TOutput::TOutput(TStream& stream) : stream_(&stream) {}

TOutput::TOutput(std::unique_ptr<TStream> stream)
    : owned_(std::move(stream)), stream_(owned_.get()) {}

TOutput::TOutput(std::unique_ptr<TFileStream> file, std::string target,
                 std::unique_ptr<TFileStream> held)
    : held_(std::move(held)),
      file_(std::move(file)),
      target_(std::move(target)),
      stream_(file_.get()) {
    unfinished_.emplace(file_.get());
}

TOutput::TOutput(std::unique_ptr<TFileStream> file, NameFn name)
    : file_(std::move(file)), name_(std::move(name)), stream_(file_.get()) {
    unfinished_.emplace(file_.get());
}

TOutput::~TOutput() {
    // Removed before the signals let go of it: no moment in which a signal would leave it.
    if (file_ && !committed_) file_->RemoveWhileHeld();
    unfinished_.reset();
}

std::string TOutput::Path() const {
    return file_ ? file_->FileName() : std::string();
}

void TOutput::Commit() {
    if (!file_) return;
    if (name_) {
        // A signal from here on leaves the hidden file, never a name; the name moves the
        // file's path, which the signal handler must not read any more.
        unfinished_.reset();
        name_(*file_);
    } else if (!target_.empty()) {
        // The document is on the disk before it takes the name: a crash leaves the old file.
        file_->Flush();
        // Windows cannot replace a file that is still open; the hold ends just before. A signal
        // from here on must not take the file that is about to stand at the path.
        held_.reset();
        unfinished_.reset();
        file_->MoveOver(target_);
    }
    committed_ = true;
    unfinished_.reset();
}

std::unique_ptr<TOutput> OpenOutputAt(const std::string& path, TFilePermissions permissions,
                                      const std::string& sourcePath) {
    auto given = OpenGivenStream(path);
    // Written into, or replaced, it would lose the text still to be read; checked before the
    // source's own lock answers that the file is busy.
    if (sourcePath != kStandardStream && SameRegularFile(path, sourcePath))
        throw EFCreateError("Cannot create file \"" + ExpandFileName(path) +
                            "\". It is the source; to replace the source by its document, read it "
                            "from standard input (-o PATH - < PATH)");
    if (given) return std::make_unique<TOutput>(std::move(given));
    std::unique_ptr<TFileStream> held;
    // A device may answer that nothing is there (Windows' NUL): asked first what it is.
    if (IsSpecialFile(path) || PathExists(path)) {
        held = std::make_unique<TFileStream>(path, TFileStream::Mode::OpenWrite);
        if (!held->CanCutBack()) return std::make_unique<TOutput>(std::move(held));
        permissions = held->Permissions();
    }
    // In full and in the system's own syntax, so that its directory part is found (Windows takes
    // "/" too); a link that leads nowhere yet leads to the file to make.
    const std::string target = WrittenPath(NativeFileName(path));
    auto file = CreateSideFile(target, path, permissions);
    if (held) file->TakeAccessOf(*held);
    return std::make_unique<TOutput>(std::move(file), target, std::move(held));
}

}  // namespace b64pdf
