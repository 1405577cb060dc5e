#include "extract/output_file.h"

#include <chrono>
#include <random>
#include <thread>

#include "extract/output_name.h"
#include "extract/sender_name.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/path.h"

namespace b64pdf {

namespace {

bool SameReading(const TSystemTime& a, const TSystemTime& b) {
    return a.Hour == b.Hour && a.Minute == b.Minute && a.Second == b.Second &&
           a.Millisecond == b.Millisecond;
}

// The first clock reading after `last` that gives another name: the thread sleeps meanwhile.
TSystemTime NextReading(const TSystemTime& last) {
    TSystemTime now = GetLocalClock();
    while (SameReading(now, last)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = GetLocalClock();
    }
    return now;
}

// How many random names a file beside an -o path is tried with.
constexpr int kSideNameAttempts = 100;

// A name in the directory of `target` that no one would take for a finished document:
// ".NAME.b64pdf-XXXXXX".
std::string SideName(const std::string& target, std::mt19937& rng) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t cut = target.find_last_of(kPathDelimiters);
    const std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    std::string name = target.substr(0, nameStart) + "." + target.substr(nameStart) + ".b64pdf-";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int i = 0; i < 6; ++i) name += kLetters[pick(rng)];
    return name;
}

// A new file beside `target`, to replace it; its failures name `shown`.
std::unique_ptr<TFileStream> CreateSideFile(const std::string& target, const std::string& shown,
                                            TFilePermissions permissions) {
    std::mt19937 rng{std::random_device{}()};
    for (int attempt = 1;; ++attempt) {
        try {
            return std::make_unique<TFileStream>(SideName(target, rng),
                                                 TFileStream::Mode::CreateNew, permissions, shown);
        } catch (const EFileExists&) {
            if (attempt == kSideNameAttempts) throw;
        }
    }
}

}  // namespace

std::unique_ptr<TFileStream> CreateStampedFile(const std::string& sourcePath,
                                               TFilePermissions permissions) {
    TSystemTime clock = GetLocalClock();
    for (int attempt = 1;; ++attempt) {
        try {
            return std::make_unique<TFileStream>(MakeOutputFileName(sourcePath, clock),
                                                 TFileStream::Mode::CreateNew, permissions);
        } catch (const EFileExists&) {
            if (attempt == kStampedNameAttempts) throw;
        }
        clock = NextReading(clock);
    }
}

std::string StampBase(const std::string& sourcePath, const std::string& directory) {
    if (directory.empty()) return sourcePath;
    const std::string name = sourcePath == kStandardStream
                                 ? std::string("stdin")
                                 : sourcePath.substr(sourcePath.find_last_of(kPathDelimiters) + 1);
    return OutputDirectory(sourcePath, directory) + name;
}

std::string OutputDirectory(const std::string& sourcePath, const std::string& directory) {
    if (directory.empty())
        return sourcePath.substr(0, sourcePath.find_last_of(kPathDelimiters) + 1);
    if (kPathDelimiters.find(directory.back()) != std::string_view::npos) return directory;
    return directory + kPathDelimiters.front();
}

std::unique_ptr<TFileStream> NamedFiles::Create(const std::string& safeName,
                                                TFilePermissions permissions) {
    constexpr std::size_t kRemembered = 4096;
    if (last_.size() >= kRemembered) last_.clear();
    const auto remembered = last_.find(safeName);
    // Tried again from the last number taken: its file goes again when its document turns out
    // cut off.
    unsigned number = remembered == last_.end() ? 1 : remembered->second;
    for (unsigned attempt = 0;; ++attempt, ++number) {
        try {
            const std::string name = number == 1 ? safeName : NumberedName(safeName, number);
            auto file = std::make_unique<TFileStream>(directory_ + name,
                                                      TFileStream::Mode::CreateNew, permissions);
            last_[safeName] = number;
            return file;
        } catch (const EFileExists&) {
            if (attempt == kNumberedNameAttempts) throw;
        }
    }
}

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
    if (!target_.empty()) {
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
